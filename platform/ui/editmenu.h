#pragma once
// A popup menu of named items for an edit control, shown on a right click
// in the control. A caption "-" is a separator line.

#include "text/ansi.h"

#include <QMenu>

namespace platform::ui {

class EditMenu : public QMenu {
    Q_OBJECT
public:
    explicit EditMenu(QWidget* parent = nullptr);

    // The action's objectName is `name`; its caption may carry "&x".
    QAction* addItem(const char* name, const AnsiString& caption);
    QAction* item(const char* name) const;

    // The menu pops up at the mouse when `control` is right-clicked.
    void attachTo(QWidget* control);
};

} // namespace platform::ui
