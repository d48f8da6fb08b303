/*
 * Disabling a control that holds the focus moves the focus to its window and records the control
 * in a ParkedFocus child of that window. While the focus is parked, the child's event filter makes
 * Tab and Shift+Tab move on from the recorded control. Enabling the control again gives the focus
 * back only if the window still holds it.
 */
#include "ui/focus.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace platform::ui {

namespace {

// Kept on a window while its focus rests on the window itself for a control
// that was disabled with the focus.
class ParkedFocus : public QObject {
public:
    explicit ParkedFocus(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
    }

    // Found by its type, not its name: another child may carry any name.
    static ParkedFocus* of(QWidget* window, bool create) {
        // A later call finds the existing child first, so a window gets only one ParkedFocus.
        for (QObject* child : window->children())
            if (auto* parked = dynamic_cast<ParkedFocus*>(child))
                return parked;
        return create ? new ParkedFocus(window) : nullptr;
    }

    // Parking ends once the user moves the focus away from the window, even though from stays set.
    bool holds() const { return from && m_window->focusWidget() == m_window; }

    QPointer<QWidget> from;

protected:
    // Tab and Shift+Tab go on from the disabled control, not from the start
    // of the window's tab order.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != m_window || e->type() != QEvent::KeyPress || !holds())
            return false;
        const auto* key = static_cast<QKeyEvent*>(e);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        const bool backward = key->key() == Qt::Key_Backtab ||
                              (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        if (!forward && !backward)
            return false;
        QWidget* start = from;
        // Walks the focus chain from the recorded control until it comes round to it again, and
        // takes the first enabled, visible tab stop of this window.
        for (QWidget* w = forward ? start->nextInFocusChain() : start->previousInFocusChain();
             w && w != start; w = forward ? w->nextInFocusChain() : w->previousInFocusChain()) {
            if (w != m_window && w->window() == m_window && (w->focusPolicy() & Qt::TabFocus) &&
                w->isEnabled() && w->isVisible()) {
                from = nullptr;
                w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                return true;
            }
        }
        return false;
    }

private:
    QWidget* m_window;
};

bool within(const QWidget* control, const QWidget* w) {
    return w && (w == control || control->isAncestorOf(w));
}

} // namespace

void setControlEnabled(QWidget* control, bool enabled) {
    QWidget* window = control->window();
    if (!enabled) {
        QWidget* focus = window->focusWidget();
        // The focus is parked only when it is inside a control that is still enabled; disabling
        // the window itself does not move the focus.
        if (control != window && control->isEnabled() && focus != window &&
            within(control, focus)) {
            ParkedFocus::of(window, true)->from = focus;
            window->setFocus(Qt::OtherFocusReason);
        }
        control->setEnabled(false);
        return;
    }
    control->setEnabled(true);
    ParkedFocus* parked = ParkedFocus::of(window, false);
    // If from is still disabled through a parent, the focus stays with the window.
    if (parked && parked->holds() && within(control, parked->from) && parked->from->isEnabled()) {
        QWidget* back = parked->from;
        parked->from = nullptr;
        back->setFocus(Qt::OtherFocusReason);
    }
}

} // namespace platform::ui
