#pragma once
// The framework's timer. Unlike a bare QTimer, an interval of 0 (or below)
// never ticks, and one below 10 ms ticks every 10 ms, as window timers do. OnTimer runs inside
// guard(). A tick may come again while the previous OnTimer still waits in a nested loop (a message
// box), as window timers do; ticks do not pile up: at most one is pending at a time. A tick waits
// while anything else waits: user input and posted events are handled first (for at most one
// interval, when the loop is never idle).
//
// A new Timer is disabled with an interval of 1000 ms.

#include <QObject>
#include <QTimer>
#include <functional>

namespace platform::ui {

class Timer : public QObject {
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    ~Timer() override;

    // A new interval restarts a running timer with the full interval.
    void setInterval(int ms);
    int interval() const;
    // Switching on starts with a full interval; switching on a timer that
    // runs, or off one that is off, changes nothing. Switching off drops a
    // pending tick.
    void setEnabled(bool on);
    bool enabled() const;

    std::function<void()> OnTimer;

protected:
    bool event(QEvent* e) override;

private:
    void update();
    void postTick();
    void waitingSourceDue();
    void dropWaitingSource();
    void fire();

    QTimer m_timer;
    int m_interval = 1000;
    bool m_enabled = false;
    bool m_pending = false;
    unsigned m_generation = 0;
    void* m_waitingSource = nullptr; // the loop's source a due tick waits in
};

} // namespace platform::ui
