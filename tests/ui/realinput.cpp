#include "realinput.h"

#include "desktop/xserver.h"

#include <QByteArray>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace testinput {

namespace {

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

void clickAt(QPoint global, int button, int times) {
    xdotool({"mousemove", std::to_string(global.x()), std::to_string(global.y()), "click",
             "--repeat", std::to_string(times), "--delay", "60", std::to_string(button)});
}

void click(const QWidget* w, int button) {
    clickAt(centreOf(w), button);
}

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

void keys(const std::vector<std::string>& names) {
    std::vector<std::string> args{"key", "--delay", "30"};
    args.insert(args.end(), names.begin(), names.end());
    xdotool(args);
}

void type(const std::string& text) {
    xdotool({"type", "--delay", "20", text});
}

std::future<void> clickLater(QPoint global, std::function<void()> before) {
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
