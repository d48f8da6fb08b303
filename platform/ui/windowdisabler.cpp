#include "ui/windowdisabler.h"

namespace platform::ui {

void WindowDisabler::disable(QWidget* window) {
    if (!window || !window->isEnabled())
        return;
    m_disabled.push_back({window, window->focusWidget()});
    window->setEnabled(false);
}

WindowDisabler::~WindowDisabler() {
    for (auto it = m_disabled.rbegin(); it != m_disabled.rend(); ++it) {
        if (!it->window)
            continue;
        it->window->setEnabled(true);
        // Disabling took the focus away; give it back unless someone placed
        // it meanwhile.
        if (it->focus && !it->window->focusWidget() && it->focus->isEnabled() &&
            it->focus->window() == it->window)
            it->focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace platform::ui
