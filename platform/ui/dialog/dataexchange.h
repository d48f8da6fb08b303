#pragma once
// Dialog data exchange: fields move between members and controls in one
// pass. Writing sets a control's text only where it differs from what it
// shows. Reading checks number fields; the first failure shows the standard
// prompt, gives the field the focus with its text selected and ends the pass.

#include "text/ansi.h"

#include <QPointer>

#include <cstdint>
#include <optional>

class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace platform::ui {

// "%u" reading: blanks and tabs around an unsigned decimal number with an
// optional "+", no "-"; saturates at 4294967295; 0 only when spelt from "0".
std::optional<std::uint32_t> parseUnsignedField(const AnsiString& text);

class DataExchange {
public:
    DataExchange(QWidget* dialog, bool saveAndValidate);

    bool saveAndValidate() const { return m_save; }
    bool failed() const { return m_failed; }
    // The number field whose check failed; null while none did.
    QWidget* failedField() const;

    void text(QLineEdit* edit, AnsiString& value);
    void text(QPlainTextEdit* edit, AnsiString& value);
    void number(QLineEdit* edit, std::uint32_t& value);
    // Range check of the number just read; out of range it stays stored.
    void minMaxUInt(std::uint32_t value, std::uint32_t minimum, std::uint32_t maximum);

private:
    void fail(const AnsiString& prompt);

    QWidget* m_dialog;
    bool m_save;
    bool m_failed = false;
    QPointer<QLineEdit> m_lastNumberField;
};

} // namespace platform::ui
