#pragma once
// Input as a user gives it on a desktop: xdotool moves the pointer and
// presses buttons and keys through the X server the test program shows its
// windows on (a DESKTOP test), so the window manager, the focus and the event
// queue see what they see of a real user.
//
//   testinput::click(button);            // left click in its middle
//   testinput::keys({"Tab", "space"});   // to the focused window
//   auto later = testinput::clickLater(stopButton); // from another thread

#include <QPoint>
#include <functional>
#include <future>
#include <string>
#include <vector>

class QWidget;

namespace testinput {

// The display the test program runs on.
std::string display();

// `times` clicks in a row, as quickly as a user makes a double or triple click.
void clickAt(QPoint global, int button = 1, int times = 1);
// In the middle of the widget.
void click(const QWidget* w, int button = 1);
// Keys by their X names ("Tab", "space", "Return", "a"), one after another.
void keys(const std::vector<std::string>& names);
void type(const std::string& text);

// The click is made by another thread while this one goes on (the program
// under test may be busy in a handler meanwhile); `before` runs on that
// thread first and may wait (give up after a while: the caller's test may
// have failed). The future is ready when xdotool is done.
std::future<void> clickLater(QPoint global, std::function<void()> before = {});
QPoint centreOf(const QWidget* w);

// Makes the window the active one, asking the window manager as a user's
// click would; false when it did not become active.
bool activate(QWidget* window);

} // namespace testinput
