#include "combobox.h"

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>

namespace platform::ui {

DialogComboBox::DialogComboBox(bool editable, QWidget* parent) : QComboBox(parent) {
    setEditable(editable);
    setInsertPolicy(QComboBox::NoInsert);
    if (editable) {
        setCompleter(nullptr); // the system's box does not complete typed text
        // Typing over the text leaves no entry selected, as in the system's box.
        connect(lineEdit(), &QLineEdit::textEdited, this, [this] { m_typedOver = true; });
        // Nor does it take the entry that the typed text names, at Enter or
        // when it loses the focus.
        disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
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

void DialogComboBox::setDroppedGeometry(const QRect& dropped) {
    const int closed = std::min(dropped.height(), sizeHint().height());
    setGeometry(dropped.x(), dropped.y(), dropped.width(), closed);
    constexpr int kListBorders = 2;
    const int item = std::max(1, QFontMetrics(font()).height());
    setMaxVisibleItems(std::max(1, (dropped.height() - closed - kListBorders) / item));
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
