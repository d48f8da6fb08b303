/*
 * Asks an X window manager, before a window is mapped, what frame it will give that window; builds
 * without xcb support and non-xcb platforms return empty margins. Two helpers intern an atom and
 * read a window's 32-bit property. The request first checks that a manager runs and lists
 * _NET_REQUEST_FRAME_EXTENTS as supported. It then sends that request to the root and polls the
 * window's _NET_FRAME_EXTENTS every 2 ms for up to 500 ms. Any failing step gives empty margins.
 */
#include "ui/frameextents.h"

#ifdef SERIALTOOLS_XCB
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>
#endif

namespace platform::ui {

#ifdef SERIALTOOLS_XCB
namespace {

// only_if_exists is 0, so a missing atom is created; a failed reply gives XCB_ATOM_NONE.
xcb_atom_t atomNamed(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return atom;
}

// The 32-bit values of a window's property; empty when it has none.
std::vector<std::uint32_t> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t name,
                                    xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, name, type, 0, 1024), nullptr);
    // Only 32-bit formats are read; the length is in bytes, so dividing by 4 gives the value
    // count, at most the 1024 units asked for.
    if (r && r->format == 32) {
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        values.assign(data, data + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return values;
}

} // namespace

QMargins frameToldBeforeMap(QWidget& window) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return {};
    // winId() makes the native window when there is none yet; the request needs its id before it
    // is mapped.
    const xcb_window_t w = xcb_window_t(window.winId());
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return {};
    xcb_connection_t* c = x11->connection();
    // The tree query serves only to find the root of the window's screen, which receives the
    // request.
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!tree)
        return {};
    const xcb_window_t root = tree->root;
    std::free(tree);
    const xcb_atom_t request = atomNamed(c, "_NET_REQUEST_FRAME_EXTENTS");
    const xcb_atom_t extents = atomNamed(c, "_NET_FRAME_EXTENTS");
    const xcb_atom_t check = atomNamed(c, "_NET_SUPPORTING_WM_CHECK");
    // A manager runs when the check window it names exists and names itself.
    const std::vector<std::uint32_t> wm = property(c, root, check, XCB_ATOM_WINDOW);
    // A missing check window, more than one value, or a stale window that does not name itself
    // means no manager answers.
    if (wm.size() != 1 || property(c, wm[0], check, XCB_ATOM_WINDOW) != wm)
        return {};
    const std::vector<std::uint32_t> supported =
        property(c, root, atomNamed(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
    if (std::find(supported.begin(), supported.end(), request) == supported.end())
        return {};
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = w;
    ev.type = request;
    // The substructure masks on the root are what a manager listens on for client messages.
    xcb_send_event(c, 0, root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 500) {
        const std::vector<std::uint32_t> v = property(c, w, extents, XCB_ATOM_CARDINAL);
        // The property order is left, right, top, bottom, while QMargins takes left, top, right,
        // bottom: {4, 4, 24, 4} gives left 4, top 24, right 4, bottom 4.
        if (v.size() == 4) // left, right, top, bottom
            return QMargins(int(v[0]), int(v[2]), int(v[1]), int(v[3]));
        // The wait blocks the calling thread and processes no events.
        QThread::msleep(2);
    }
    return {};
}
#else
QMargins frameToldBeforeMap(QWidget&) {
    return {};
}
#endif

} // namespace platform::ui
