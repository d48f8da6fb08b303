#include "ui/inputbox.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

// The edit's limit counts bytes of the code page, as an edit of the system
// code page does: a Chinese character takes two of the 255.
QString fitToLimit(QString text) {
    text.truncate(kInputBoxMaxLength);
    while (fromQString(text).size() > std::size_t{kInputBoxMaxLength}) {
        text.chop(1);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

InputBoxHandler& handler() {
    static InputBoxHandler theHandler;
    return theHandler;
}

std::optional<AnsiString> runDialog(const AnsiString& caption, const AnsiString& prompt,
                                    const AnsiString& defaultText) {
    QDialog dialog;
    dialog.setObjectName("InputBox");
    // Closing it as the only window shown must not end the program.
    dialog.setAttribute(Qt::WA_QuitOnClose, false);
    dialog.setWindowTitle(toQString(caption));
    auto* label = new QLabel(toQString(prompt), &dialog);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName("InputBoxEdit");
    edit->setMaxLength(kInputBoxMaxLength);
    edit->setText(toQString(defaultText));
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString& text) {
        const QString fitting = fitToLimit(text);
        if (fitting.size() != text.size())
            edit->setText(fitting);
    });
    edit->selectAll();
    label->setBuddy(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    edit->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return fromQString(edit->text());
}

} // namespace

AnsiString inputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultText) {
    if (!handler()) {
        const std::optional<AnsiString> answer = runDialog(caption, prompt, defaultText);
        return answer ? *answer : defaultText;
    }
    const std::optional<AnsiString> answer = handler()(caption, prompt, defaultText);
    if (!answer)
        return defaultText;
    // A scripted answer is held to what the edit would have taken.
    return fromQString(fitToLimit(toQString(*answer)));
}

void setInputBoxHandler(InputBoxHandler newHandler) {
    handler() = std::move(newHandler);
}

} // namespace platform::ui
