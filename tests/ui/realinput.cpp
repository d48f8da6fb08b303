/*
 * Drives real desktop input for tests by running xdotool against the X display named in DISPLAY,
 * so pointer moves, clicks and keys reach the program through the X server and window manager
 * rather than as synthesised Qt events. Each helper builds an xdotool argument list and runs it
 * through testdesktop::runTool; the synchronous helpers check the tool's exit status with a gtest
 * expectation. keys() additionally waits, with the event loop running, until the program has
 * handled as many spontaneous key releases as the keys pressed. clickLater() runs the click on
 * another thread so the caller may be busy meanwhile, and roundTrip() waits for events already
 * sent by the X server without running a loop.
 */
#include "realinput.h"

#include "desktop/xserver.h"
#include "gui/widgets.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

#ifdef SERIALTOOLS_XCB
#include <xcb/xcb.h>
#endif

namespace testinput {

namespace {

// Counts the key releases the program reads from the X server: each comes
// once to a window, before its widget handles it.
class ReleaseCounter : public QObject {
public:
    // Installed on the application, so it sees every event before its receiver does; spontaneous()
    // keeps only those from the window system.
    ReleaseCounter() { QCoreApplication::instance()->installEventFilter(this); }
    int releases = 0;

protected:
    bool eventFilter(QObject* receiver, QEvent* e) override {
        if (e->type() == QEvent::KeyRelease && receiver->isWindowType() && e->spontaneous())
            ++releases;
        // Returning false lets each event go on to its receiver unchanged.
        return false;
    }
};

// Taken by value so "xdotool" can be prepended; at(1) then names the subcommand in a failure
// message.
void xdotool(std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    int status = -1;
    testdesktop::runTool(display(), args, &status);
    EXPECT_EQ(status, 0) << "xdotool " << args.at(1);
}

} // namespace

std::string display() {
    return qgetenv("DISPLAY").toStdString();
}

QPoint centreOf(const QWidget* w) {
    return w->mapToGlobal(w->rect().center());
}

// For times 2 and button 1 this runs "xdotool mousemove x y click --repeat 2 --delay 60 1".
void clickAt(QPoint global, int button, int times) {
    xdotool({"mousemove", std::to_string(global.x()), std::to_string(global.y()), "click",
             "--repeat", std::to_string(times), "--delay", "60", std::to_string(button)});
}

void click(const QWidget* w, int button) {
    clickAt(centreOf(w), button);
}

// Up to three attempts, each raising the window, asking Qt and asking the window manager through
// xdotool for the top-level window's id, then waiting up to 3 s.
bool activate(QWidget* window) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        window->raise();
        window->activateWindow();
        testdesktop::runTool(
            display(), {"xdotool", "windowactivate", std::to_string(window->window()->winId())});
        if (QTest::qWaitForWindowActive(window, 3000))
            return true;
    }
    return false;
}

bool keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), names.begin(), names.end());
    int expected = 0;
    // One release per key plus one per "+": {"Tab", "ctrl+a"} expects 1 + 2 = 3 releases.
    for (const std::string& name : names)
        expected += 1 + static_cast<int>(std::count(name.begin(), name.end(), '+'));
    // Built before xdotool runs so no release is missed.
    ReleaseCounter counter;
    xdotool(args);
    // The waiting predicate is asked between events, so the last release has
    // been handled, not only seen, when it holds.
    return testgui::waitUntil([&] { return counter.releases >= expected; }, 10000);
}

void type(const std::string& text) {
    xdotool({"type", "--delay", "20", text});
}

void roundTrip() {
#ifdef SERIALTOOLS_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 && x11->connection()) {
        xcb_connection_t* c = x11->connection();
        // Any cheap request works; its reply comes after earlier events on the connection. The
        // reply is malloc-allocated, so it is released with free.
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        return;
    }
#endif
    // Without an xcb connection a fixed wait stands in for the round trip.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

std::future<void> clickLater(QPoint global, std::function<void()> before) {
    // Captures by value because the thread outlives this call; the exit status is not checked
    // here.
    return std::async(std::launch::async, [global, before] {
        if (before)
            before();
        // No EXPECT on this thread: the status is checked by the caller's
        // effects.
        testdesktop::runTool(display(), {"xdotool", "mousemove", std::to_string(global.x()),
                                         std::to_string(global.y()), "click", "1"});
    });
}

} // namespace testinput
