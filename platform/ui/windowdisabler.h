#pragma once
// Disables windows for the time a box or a modal window is open, and gives
// each back its enabled state and its focused control afterwards, as the
// system does when a modal box closes. Windows disabled before are left as
// they are.

#include <QPointer>
#include <QWidget>
#include <vector>

namespace platform::ui {

class WindowDisabler {
public:
    WindowDisabler() = default;
    ~WindowDisabler(); // enables again
    WindowDisabler(const WindowDisabler&) = delete;
    WindowDisabler& operator=(const WindowDisabler&) = delete;

    void disable(QWidget* window);

private:
    struct Entry {
        QPointer<QWidget> window;
        QPointer<QWidget> focus;
    };
    std::vector<Entry> m_disabled;
};

} // namespace platform::ui
