/*
 * Captures message-box requests for a test instead of showing them. The constructor saves the
 * handler already in place and installs a lambda that routes each request to record(); the
 * destructor puts the saved handler back. record() converts the caption and text with the
 * request's code page and stores the record. It then keeps the box "open" by calling the
 * inside-box callback and, when a dwell is set, running a nested event loop. last(), texts() and
 * count() read the stored records afterwards.
 */
#include "gui/messagerecorder.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace testgui {

MessageRecorder::MessageRecorder() : m_previous(platform::ui::messageHandler()) {
    platform::ui::setMessageHandler(
        [this](const platform::ui::MessageBoxRequest& r) { record(r); });
}

MessageRecorder::~MessageRecorder() {
    platform::ui::setMessageHandler(m_previous);
}

void MessageRecorder::record(const platform::ui::MessageBoxRequest& r) {
    RecordedBox box;
    box.caption = platform::toQString(r.caption, r.codePage);
    box.text = platform::toQString(r.text, r.codePage);
    box.captionBytes = r.caption;
    box.textBytes = r.text;
    box.icon = r.icon;
    box.owner = r.owner;
    // Read when the box opens, from the owner's top-level window; a null owner gives false.
    box.ownerDisabled = r.owner && !r.owner->window()->isEnabled();
    m_boxes.push_back(box);
    ++m_open;
    // A copy: the vector may grow while the box is open.
    const RecordedBox current = box;
    if (m_inside)
        m_inside(current);
    if (m_dwellMs > 0) {
        QEventLoop loop;
        QTimer::singleShot(m_dwellMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    --m_open;
}

const RecordedBox& MessageRecorder::last() const {
    if (m_boxes.empty()) {
        ADD_FAILURE() << "no message box was shown";
        // ADD_FAILURE does not end the test, so an empty record is returned to keep the caller's
        // reference valid.
        static const RecordedBox none;
        return none;
    }
    return m_boxes.back();
}

QStringList MessageRecorder::texts() const {
    QStringList list;
    for (const RecordedBox& b : m_boxes)
        list << b.text;
    return list;
}

int MessageRecorder::count(const QString& text) const {
    int n = 0;
    for (const RecordedBox& b : m_boxes)
        if (b.text == text)
            ++n;
    return n;
}

} // namespace testgui
