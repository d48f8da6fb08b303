#pragma once
// Records every message box instead of showing it. While it lives, each box
// the program opens is recorded and "open" for the dwell time: a nested event
// loop runs (timer ticks and port triggers arrive, as under a real box) and
// the inside-box callback runs; then the box "closes" and the caller goes on.
//
//   testgui::MessageRecorder boxes;
//   clickSend();
//   EXPECT_EQ(boxes.count("串口未打开。"), 1);

#include "ui/messagebox.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

namespace testgui {

struct RecordedBox {
    QString caption; // as shown, UTF-8 literals compare directly
    QString text;
    platform::AnsiString captionBytes; // as the program passed them
    platform::AnsiString textBytes;
    platform::ui::MessageIcon icon = platform::ui::MessageIcon::None;
    QPointer<QWidget> owner;
    bool ownerDisabled = false; // the owner's window was disabled while open
};

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder(); // the handler in place before comes back
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Milliseconds each box stays open, running a nested event loop.
    void setDwell(int ms) { m_dwellMs = ms; }
    // Runs inside every box, before the dwell, with the box's record.
    void setInsideBox(std::function<void(const RecordedBox&)> f) { m_inside = std::move(f); }

    const std::vector<RecordedBox>& boxes() const { return m_boxes; }
    int size() const { return static_cast<int>(m_boxes.size()); }
    const RecordedBox& last() const; // fails the test when there is none
    QStringList texts() const;
    int count(const QString& text) const;
    int openNow() const { return m_open; } // boxes open at this moment
    void clear() { m_boxes.clear(); }

private:
    void record(const platform::ui::MessageBoxRequest& r);

    platform::ui::MessageHandler m_previous;
    std::vector<RecordedBox> m_boxes;
    std::function<void(const RecordedBox&)> m_inside;
    int m_dwellMs = 0;
    int m_open = 0;
};

} // namespace testgui
