#include "ui/editmenu.h"

namespace platform::ui {

EditMenu::EditMenu(QWidget* parent) : QMenu(parent) {}

QAction* EditMenu::addItem(const char* name, const AnsiString& caption) {
    QAction* action = caption == "-" ? addSeparator() : addAction(toQString(caption));
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QAction* EditMenu::item(const char* name) const {
    return findChild<QAction*>(QString::fromLatin1(name));
}

void EditMenu::attachTo(QWidget* control) {
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& at) { popup(control->mapToGlobal(at)); });
}

} // namespace platform::ui
