#pragma once
// Driving windows offscreen as a user would: find a control by its
// objectName, click, tick, pick a list item, type, and wait for a condition
// while the event loop runs.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

class QTimer;

namespace testgui {

// The child of `root` named `name`, of type T. A missing or mistyped control
// fails the test and ends it (by an exception the test framework reports).
template <class T = QWidget> T* child(const QObject* root, const QString& name) {
    T* found = root ? root->findChild<T*>(name) : nullptr;
    if (!found) {
        ADD_FAILURE() << "no control \"" << name.toStdString() << "\" of the expected type";
        throw std::runtime_error("missing control " + name.toStdString());
    }
    return found;
}

// A window (visible or not) named `name`, or nullptr.
QWidget* findWindow(const QString& name);

// A mouse click in the middle of the control, as the user gives one: a
// disabled control ignores it. Check boxes toggle and emit their signals.
void click(QWidget* w);
// Ticks or unticks a check box by clicking it, when it is not so already.
void setChecked(QAbstractButton* box, bool checked);
// Picks item `index` from the list as the user does: the current item
// changes and activated / textActivated are emitted.
void choose(QComboBox* box, int index);
// Replaces the text of an editable combo box as if typed (no item chosen).
void typeInto(QComboBox* box, const QString& text);
// Types the text as key presses into the control (it gets the focus first).
void typeText(QWidget* w, const QString& text);
void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);

// Runs the event loop until pred() holds or `ms` have passed; returns pred().
bool waitUntil(const std::function<bool()>& pred, int ms = 5000);
// Runs the event loop for `ms` milliseconds.
void spin(int ms);

// Watches for a window named `name` to be shown (a modal dialog, a box of
// our own) and runs `act` on it once, inside whatever loop shows it.
// Stops watching when destroyed or after `timeoutMs`.
class WhenShown {
public:
    WhenShown(const QString& name, std::function<void(QWidget*)> act, int timeoutMs = 10000);
    ~WhenShown();
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;
    bool done() const { return m_done; }

private:
    QPointer<QTimer> m_timer;
    bool m_done = false;
};

} // namespace testgui
