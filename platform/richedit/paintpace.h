#pragma once
// The paint pace's helpers: a scroll bar that repaints only when its look
// changes, and the hold on a window's repaints that its views share.

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

namespace platform::richedit_parts {

// A scroll bar that repaints only when what it shows changes: the place and
// size of its handle, whether it can move, at which end it stands. The range
// of a view that takes appends changes with nearly every append, mostly by
// less than a pixel of the handle.
class ViewScrollBar : public QScrollBar {
public:
    explicit ViewScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

    // While the view's repaints are held, changes are only noted: a range
    // that grows moves the handle up, and the scroll to the newest text at
    // the paint slot moves it back.
    void hold() { m_held = true; }
    void release() {
        m_held = false;
        if (std::exchange(m_changed, false))
            sliderChange(SliderValueChange);
    }

protected:
    void sliderChange(SliderChange change) override {
        if (m_held && change != SliderOrientationChange) {
            m_changed = true;
            return;
        }
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, this);
        // Whether it can move, and at which end it stands (a style may draw
        // an arrow that leads nowhere apart).
        const int ends = (minimum() < maximum() ? 1 : 0) | (value() == minimum() ? 2 : 0) |
                         (value() == maximum() ? 4 : 0);
        if (change != SliderOrientationChange && handle == m_handle && ends == m_ends)
            return;
        m_handle = handle;
        m_ends = ends;
        m_look = QPixmap();
        QScrollBar::sliderChange(change);
    }
    void resizeEvent(QResizeEvent* e) override {
        m_handle = QRect(); // the next change repaints
        QScrollBar::resizeEvent(e);
    }
    // A bar that shows nothing new is repainted all the same whenever the
    // scroll area lays out its bars (with both bars on, with each change of
    // the text's height, as each is raised over the other): it then shows
    // its last look again instead of drawing it anew. Under the mouse (a
    // part lit or pressed) it is drawn as Qt draws it; any other event
    // (style, palette, size) may change the look.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Paint)
            m_look = QPixmap();
        return QScrollBar::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (underMouse() || isSliderDown() || mouseGrabber() == this) {
            m_look = QPixmap();
            QScrollBar::paintEvent(e);
            return;
        }
        if (m_look.isNull()) {
            const qreal ratio = devicePixelRatioF();
            m_look = QPixmap(size() * ratio);
            m_look.setDevicePixelRatio(ratio);
            m_look.fill(Qt::transparent);
            QPainter p(&m_look);
            QStyleOptionSlider option;
            initStyleOption(&option);
            option.subControls = QStyle::SC_All;
            option.activeSubControls = QStyle::SC_None;
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
        }
        QPainter(this).drawPixmap(0, 0, m_look);
    }

private:
    QPixmap m_look;
    QRect m_handle;
    int m_ends = -1;
    bool m_held = false;
    bool m_changed = false;
};

// Holds back the repaints of a window while any of its views holds them:
// the window's request to paint waits and goes out again when the views let
// go. What changed meanwhile is painted then, just as Qt recorded it (only
// the changed strip of a view, a scroll bar only when it changed). The first
// view whose paint slot comes lets the others go with it, so that the views
// of one window keep one pace and the window paints at it.
class WindowPaintHold : public QObject {
public:
    static WindowPaintHold* of(QWidget* window) {
        // Found by its type, not its name: another child may carry any name.
        for (QObject* child : window->children())
            if (auto* hold = dynamic_cast<WindowPaintHold*>(child))
                return hold;
        auto* hold = new WindowPaintHold(window);
        window->installEventFilter(hold);
        return hold;
    }
    // `paint` lets the view go at another view's paint slot.
    void hold(const QObject* view, std::function<void()> paint) {
        m_holders.emplace_back(view, std::move(paint));
    }
    void release(const QObject* view, bool withOthers) {
        std::erase_if(m_holders, [view](const auto& h) { return h.first == view; });
        if (withOthers)
            for (const auto& h : std::exchange(m_holders, {}))
                h.second();
        if (m_holders.empty() && m_kept) {
            m_kept = false;
            QCoreApplication::postEvent(parent(), new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
    }
    // `take` runs at the start of the window's next paint pass, before the
    // pass paints: what a released view received since it let go is painted
    // with it, taken in one edit.
    void beforePaint(const QObject* view, std::function<void()> take) {
        if (std::any_of(m_takers.begin(), m_takers.end(),
                        [view](const auto& t) { return t.first == view; }))
            return;
        if (m_takers.empty())
            QCoreApplication::postEvent(parent(), new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        m_takers.emplace_back(view, std::move(take));
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent() || e->type() != QEvent::UpdateRequest)
            return false;
        if (!m_holders.empty()) {
            m_kept = true;
            return true;
        }
        for (const auto& t : std::exchange(m_takers, {}))
            t.second();
        return false;
    }

private:
    explicit WindowPaintHold(QWidget* window) : QObject(window) {}
    std::vector<std::pair<const QObject*, std::function<void()>>> m_holders;
    std::vector<std::pair<QPointer<const QObject>, std::function<void()>>> m_takers;
    bool m_kept = false;
};

} // namespace platform::richedit_parts
