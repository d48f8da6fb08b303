/*
 * Drives widgets offscreen. Clicks and key presses go through QTest, so widgets get real input
 * events, while list picks set the index and emit the activation signals directly. waitUntil() and
 * spin() keep the event loop turning while a test waits. WhenShown checks every 10 ms from a timer
 * it creates, so its check runs inside whatever event loop is active at the time, a modal dialog's
 * included.
 */
#include "gui/widgets.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

namespace testgui {

QWidget* findWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == name)
            return w;
    return nullptr;
}

void click(QWidget* w) {
    // A null control is a non-fatal failure; the test goes on.
    if (!w) {
        ADD_FAILURE() << "click on no control";
        return;
    }
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
}

void setChecked(QAbstractButton* box, bool checked) {
    if (box->isChecked() != checked)
        click(box);
}

void choose(QComboBox* box, int index) {
    // A disabled combo box is left alone and no signal is emitted.
    if (!box->isEnabled())
        return;
    box->setCurrentIndex(index);
    emit box->activated(index);
    emit box->textActivated(box->itemText(index));
}

void typeInto(QComboBox* box, const QString& text) {
    if (!box->isEditable() || !box->lineEdit()) {
        ADD_FAILURE() << "combo box " << box->objectName().toStdString() << " is not editable";
        return;
    }
    // Selecting all and deleting first makes the typed text replace the old text rather than being
    // inserted at the cursor.
    box->lineEdit()->selectAll();
    box->lineEdit()->del();
    QTest::keyClicks(box->lineEdit(), text);
}

void typeText(QWidget* w, const QString& text) {
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(w, text);
}

void pressKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
    w->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w, key, mods);
}

bool waitUntil(const std::function<bool()>& pred, int ms) {
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        // Once the deadline passes, pred() is asked one last time, so a condition that came true
        // on the final pass still counts.
        if (deadline.hasExpired())
            return pred();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() does not deliver DeferredDelete events, so this lets objects passed to
        // deleteLater() go away while waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qSleep(2);
    }
    return true;
}

void spin(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

WhenShown::WhenShown(const QString& name, std::function<void(QWidget*)> act, int timeoutMs) {
    auto* timer = new QTimer;
    m_timer = timer;
    QDeadlineTimer deadline(timeoutMs);
    timer->setInterval(10);
    // The deadline is captured by value and starts at construction, so timeoutMs counts from when
    // the watcher is made.
    QObject::connect(timer, &QTimer::timeout, timer, [this, timer, name, act, deadline] {
        QWidget* w = findWindow(name);
        if (w && w->isVisible()) {
            timer->stop();
            // Set before act() runs, so done() is already true inside it.
            m_done = true;
            act(w);
            timer->deleteLater();
        } else if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
}

WhenShown::~WhenShown() {
    // m_timer is a QPointer, so once the timer has deleted itself it reads null and this delete
    // does nothing.
    delete m_timer.data();
}

} // namespace testgui
