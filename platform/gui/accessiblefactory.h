#pragma once
// Gives the objects of a widget class an accessible interface of the
// program's own: the first widget of the class installs the factory, once.
//
//   QAccessibleInterface* barAccessible(StatusBar* bar) { return new BarAccessible(bar); }
//   StatusBar::StatusBar() { installAccessibleFactory<StatusBar, barAccessible>(); }
#include <QAccessible>
#include <QString>

namespace platform::ui {

template <class Widget, QAccessibleInterface* (*Make)(Widget*)> void installAccessibleFactory() {
    static const bool installed = [] {
        QAccessible::installFactory([](const QString& className, QObject* object) {
            if (className == QLatin1String(Widget::staticMetaObject.className()))
                if (auto* widget = qobject_cast<Widget*>(object))
                    return Make(widget);
            return static_cast<QAccessibleInterface*>(nullptr);
        });
        return true;
    }();
    (void)installed;
}

} // namespace platform::ui
