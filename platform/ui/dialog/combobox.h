#pragma once
// A dialog combo box with the list-box messages dialogs use: items appended
// at the end whatever the sort style, the selection as an index that is
// "none" (-1) once the user types over the text of an editable box, and the
// window text as bytes of the program's code page.

#include "text/ansi.h"

#include <QComboBox>

namespace platform::ui {

class DialogComboBox : public QComboBox {
    Q_OBJECT
public:
    // editable: typed text allowed (drop-down); else a drop-down list.
    explicit DialogComboBox(bool editable, QWidget* parent = nullptr);

    void insertString(int index, const AnsiString& text); // -1: at the end
    int getCurSel() const;                                // -1: none
    void setCurSel(int index);
    AnsiString windowText() const;
    // A template gives a box's height with its list dropped down: the box
    // keeps the height its font asks for, and the list shows as many whole
    // items as fit in the rest.
    void setDroppedGeometry(const QRect& dropped);
    void setWindowText(const AnsiString& text);

signals:
    // The user chose an entry of the list (a selection change of the user's).
    void selChange();

private:
    bool m_typedOver = false;
};

} // namespace platform::ui
