/*
 * Builds a popup menu whose actions are found again by object name, and ties it to a control's
 * context-menu request so a right click pops it up where the click was.
 */
#include "ui/editmenu.h"

#include <QAbstractScrollArea>

namespace platform::ui {

EditMenu::EditMenu(QWidget* parent) : QMenu(parent) {}

QAction* EditMenu::addItem(const char* name, const AnsiString& caption) {
    // A caption of exactly "-" becomes a separator action, which still gets the name and can be
    // found by item().
    QAction* action = caption == "-" ? addSeparator() : addAction(toQString(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* EditMenu::item(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void EditMenu::attachTo(QWidget* control) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scrolling control reports the click in its viewport's coordinates.
    auto* scrolling = qobject_cast<QAbstractScrollArea*>(control);
    QWidget* origin = scrolling ? scrolling->viewport() : control;
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, origin](const QPoint& at) { popup(origin->mapToGlobal(at)); });
}

} // namespace platform::ui
