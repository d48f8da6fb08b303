#pragma once
// The frame the window manager will give a window, asked before the window
// is first mapped, so that a stored outer rectangle can be set before the
// window shows instead of correcting it once it is on the screen.

#include <QMargins>

class QWidget;

namespace platform::ui {

// Asks an X window manager for the window's frame before the window is
// mapped (_NET_REQUEST_FRAME_EXTENTS) and waits on the calling thread, up to
// 500 ms, for the answer. Null on other platforms, without a manager that
// offers the request, and when no answer came in time. Gives the window its
// native window when asking.
QMargins frameToldBeforeMap(QWidget& window);

} // namespace platform::ui
