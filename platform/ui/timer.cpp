#include "ui/timer.h"

#include "ui/errorbox.h"

#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

namespace platform::ui {

namespace {
// The tick is handed over as a posted event, so that the QTimer's own event
// has returned before OnTimer runs: Qt does not deliver a timer's event again
// while the previous one is still being handled, and window timers do.
const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Window timers never tick faster than every 10 ms; a shorter interval
// counts as 10.
constexpr int kMinimumInterval = 10;

struct TickEvent : QEvent {
    explicit TickEvent(unsigned g) : QEvent(kTickEvent), generation(g) {}
    unsigned generation;
};
} // namespace

Timer::Timer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_pending)
            return;
        m_pending = true;
        QCoreApplication::postEvent(this, new TickEvent(m_generation));
    });
}

void Timer::setInterval(int ms) {
    if (ms == m_interval)
        return;
    m_interval = ms;
    update();
}

int Timer::interval() const {
    return m_interval;
}

void Timer::setEnabled(bool on) {
    if (on == m_enabled)
        return;
    m_enabled = on;
    update();
}

bool Timer::enabled() const {
    return m_enabled;
}

void Timer::update() {
    m_timer.stop();
    // A tick that was due is dropped, as the system drops it.
    ++m_generation;
    m_pending = false;
    if (m_enabled && m_interval > 0)
        m_timer.start(std::max(m_interval, kMinimumInterval));
}

bool Timer::event(QEvent* e) {
    if (e->type() != kTickEvent)
        return QObject::event(e);
    if (static_cast<TickEvent*>(e)->generation == m_generation)
        fire();
    return true;
}

void Timer::fire() {
    m_pending = false;
    // A copy: the handler may replace OnTimer or delete this timer.
    const std::function<void()> handler = OnTimer;
    if (handler)
        guard(handler);
}

} // namespace platform::ui
