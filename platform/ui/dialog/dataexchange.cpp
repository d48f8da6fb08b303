/*
 * Moves values between dialog members and line or plain-text edits, one direction per pass, and
 * checks unsigned number fields on the reading pass. Every exchange call does nothing once a
 * failure is recorded, so the first failing field's prompt is the only one shown. number()
 * remembers its field, so a minMaxUInt called right after it and fail() both focus and select that
 * field.
 */
#include "dataexchange.h"

#include "ui/application.h"
#include "ui/messagebox.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace platform::ui {

namespace {

const char* const kPromptUnsigned = "請輸入一正整數.";
const char* const kPromptRange = "請輸入一個在 %1 到 %2 之間的整數.";

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

AnsiString replaceAll(AnsiString text, const AnsiString& what, const AnsiString& with) {
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (auto pos = text.find(what); pos != AnsiString::npos;
         pos = text.find(what, pos + with.size()))
        text.replace(pos, what.size(), with);
    return text;
}

} // namespace

std::optional<std::uint32_t> parseUnsignedField(const AnsiString& whole) {
    // Only the first 31 characters count; anything beyond them is ignored.
    const AnsiString text = whole.substr(0, 31);
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i == text.size() || text[i] == '-')
        return std::nullopt;
    const char first = text[i];
    if (first == '+')
        ++i;
    std::uint64_t value = 0;
    const std::size_t digitsFrom = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(text[i] - '0'),
                                        0xFFFFFFFFull);
    if (i == digitsFrom)
        return std::nullopt;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // Zero is taken only when its first character is a digit: "0" and "00" pass, "+0" fails.
    if (i != text.size() || (value == 0 && first != '0'))
        return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

DataExchange::DataExchange(QWidget* dialog, bool saveAndValidate)
    : m_dialog(dialog), m_save(saveAndValidate) {}

void DataExchange::text(QLineEdit* edit, AnsiString& value) {
    if (m_failed)
        return;
    if (m_save) {
        value = fromQString(edit->text());
    } else {
        const QString shown = toQString(value);
        if (edit->text() != shown)
            edit->setText(shown);
    }
}

void DataExchange::text(QPlainTextEdit* edit, AnsiString& value) {
    if (m_failed)
        return;
    if (m_save) {
        value = fromQString(edit->toPlainText());
    } else {
        const QString shown = toQString(value);
        if (edit->toPlainText() != shown)
            edit->setPlainText(shown);
    }
}

void DataExchange::number(QLineEdit* edit, std::uint32_t& value) {
    if (m_failed)
        return;
    // Recorded on the writing pass too, although failures happen only when reading.
    m_lastNumberField = edit;
    if (!m_save) {
        const QString shown = QString::number(value);
        if (edit->text() != shown)
            edit->setText(shown);
        return;
    }
    const auto parsed = parseUnsignedField(fromQString(edit->text()));
    if (!parsed) {
        fail(ansi(kPromptUnsigned));
        return;
    }
    value = *parsed;
}

void DataExchange::minMaxUInt(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum) {
    // The check runs only when reading, so a value out of range never fails the writing pass.
    if (m_failed || !m_save || (value >= minimum && value <= maximum))
        return;
    AnsiString prompt = replaceAll(ansi(kPromptRange), "%1", std::to_string(minimum));
    fail(replaceAll(prompt, "%2", std::to_string(maximum)));
}

QWidget* DataExchange::failedField() const {
    return m_failed ? m_lastNumberField.data() : nullptr;
}

void DataExchange::fail(const AnsiString& prompt) {
    m_failed = true;
    messageBox(m_dialog, prompt, applicationTitle(), MessageIcon::Warning);
    if (m_lastNumberField) {
        m_lastNumberField->setFocus(Qt::OtherFocusReason);
        m_lastNumberField->selectAll();
    }
}

} // namespace platform::ui
