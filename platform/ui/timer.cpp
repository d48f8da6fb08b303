#include "ui/timer.h"

#include "ui/errorbox.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <algorithm>

#include <glib.h>

namespace platform::ui {

namespace {
// The tick is handed over apart from the QTimer's own event, so that it has
// returned before OnTimer runs: Qt does not deliver a timer's event again
// while the previous one is still being handled, and window timers do.
const QEvent::Type kTickEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// Window timers never tick faster than every 10 ms; a shorter interval
// counts as 10.
constexpr int kMinimumInterval = 10;

struct TickEvent : QEvent {
    explicit TickEvent(unsigned g) : QEvent(kTickEvent), generation(g) {}
    unsigned generation;
};

// A window timer's tick is the lowest-priority message: input and posted
// events that wait are handled first, so a click on a stop button made
// during a long handler wins over the tick that fell due meanwhile. Qt's
// loop runs on GLib here, which dispatches a source of lower priority only
// while none of normal priority (window-system input, posted events, other
// timers) is ready; the tick waits in such a source.
bool lowPriorityTicks() {
    const QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    return d && d->inherits("QEventDispatcherGlib");
}

constexpr int kTickPriority = G_PRIORITY_DEFAULT + 1;

GSource* source(void* s) {
    return static_cast<GSource*>(s);
}
} // namespace

Timer::Timer(QObject* parent) : QObject(parent) {
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!m_pending) {
            m_pending = true;
            postTick();
        } else if (m_waitingSource) {
            // A loop that is never idle (something ready on every pass) would
            // hold the tick back for ever; after a whole interval it goes in
            // line with the other events.
            dropWaitingSource();
            QCoreApplication::postEvent(this, new TickEvent(m_generation));
        }
    });
}

Timer::~Timer() {
    dropWaitingSource();
}

void Timer::postTick() {
    if (!lowPriorityTicks()) {
        QCoreApplication::postEvent(this, new TickEvent(m_generation));
        return;
    }
    GSource* s = g_idle_source_new();
    g_source_set_priority(s, kTickPriority);
    g_source_set_callback(
        s,
        [](gpointer self) -> gboolean {
            static_cast<Timer*>(self)->waitingSourceDue();
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
    g_source_attach(s, g_main_context_get_thread_default());
    m_waitingSource = s; // our reference, given back when it is dispatched or dropped
}

void Timer::waitingSourceDue() {
    // The context keeps its own reference until the dispatch returns.
    g_source_unref(source(m_waitingSource));
    m_waitingSource = nullptr;
    fire();
}

void Timer::dropWaitingSource() {
    if (!m_waitingSource)
        return;
    g_source_destroy(source(m_waitingSource));
    g_source_unref(source(m_waitingSource));
    m_waitingSource = nullptr;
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
    dropWaitingSource();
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
