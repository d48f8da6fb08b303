#include "combobox.h"

#include <QLineEdit>

namespace platform::ui {

DialogComboBox::DialogComboBox(bool editable, QWidget* parent) : QComboBox(parent) {
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        setCompleter(nullptr); // the system's box does not complete typed text
        // Typing over the text leaves no entry selected, as in the system's box.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typedOver = true; });
    }
    connect(this, &QComboBox::activated, this, [this] {
        m_typedOver = false;
        emit selChange();
    });
}

void DialogComboBox::insertString(int index, const AnsiString& text) {
    insertItem(index < 0 ? count() : index, toQString(text));
}

int DialogComboBox::getCurSel() const {
    return m_typedOver ? -1 : currentIndex();
}

void DialogComboBox::setCurSel(int index) {
    m_typedOver = false;
    setCurrentIndex(index);
}

AnsiString DialogComboBox::windowText() const {
    return fromQString(currentText());
}

void DialogComboBox::setWindowText(const AnsiString& text) {
    if (isEditable()) {
        lineEdit()->setText(toQString(text));
        m_typedOver = true;
    }
}

} // namespace platform::ui
