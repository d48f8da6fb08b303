#pragma once
// Reading a window as a screen reader does: through its accessibility
// interface, walking from the window down.
//
//   QAccessibleInterface* bar = testgui::findAccessible(window, QAccessible::StatusBar);
//   QStringList panels = testgui::childNames(bar);

#include <QAccessible>
#include <QStringList>
#include <QWidget>
#include <functional>

namespace testgui {

using AccessibleTest = std::function<bool(QAccessibleInterface*)>;

// The first element below `root` (depth first, root included) that passes
// `test`, or nullptr.
inline QAccessibleInterface* findAccessible(QAccessibleInterface* root,
                                            const AccessibleTest& test) {
    if (!root)
        return nullptr;
    if (test(root))
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findAccessible(root->child(i), test))
            return found;
    return nullptr;
}
inline QAccessibleInterface* findAccessible(QWidget* window, const AccessibleTest& test) {
    return findAccessible(QAccessible::queryAccessibleInterface(window), test);
}
inline QAccessibleInterface* findAccessible(QWidget* window, QAccessible::Role role) {
    return findAccessible(window, [role](QAccessibleInterface* e) { return e->role() == role; });
}

// The names of an element's children, in order.
inline QStringList childNames(QAccessibleInterface* element) {
    QStringList names;
    for (int i = 0; element && i < element->childCount(); ++i)
        names << element->child(i)->text(QAccessible::Name);
    return names;
}

// The names of the panels of the window's status bar.
inline QStringList statusPanelNames(QWidget* window) {
    return childNames(findAccessible(window, QAccessible::StatusBar));
}

// The name of the first element named `prefix`..., or an empty text.
inline QString nameStartingWith(QWidget* window, const QString& prefix) {
    QAccessibleInterface* found = findAccessible(window, [&](QAccessibleInterface* e) {
        return e->text(QAccessible::Name).startsWith(prefix);
    });
    return found ? found->text(QAccessible::Name) : QString();
}

} // namespace testgui
