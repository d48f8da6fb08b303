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
// Keys by their X names ("Tab", "space", "Return", "a", "ctrl+a"), one after
// another. Returns once the program has handled every key's release (its
// event loop runs meanwhile); false when that did not happen within a few
// seconds (a key the window manager keeps, say).
[[nodiscard]] bool keys(const std::vector<std::string>& names);
void type(const std::string& text);

// The click is made by another thread while this one goes on (the program
// under test may be busy in a handler meanwhile); `before` runs on that
// thread first and may wait (give up after a while: the caller's test may
// have failed). The future is ready when xdotool is done.
std::future<void> clickLater(QPoint global, std::function<void()> before = {});
QPoint centreOf(const QWidget* w);

// Returns once the X server has sent this program every event that input
// made so far (by xdotool that has ended) gave it: a round trip on the
// program's own connection, whose reply comes after those events. Works
// while the window's thread is busy and runs no loop; the events then wait
// for it. Without xcb, a tenth of a second has to do.
void roundTrip();

// Makes the window the active one, asking the window manager as a user's
// click would; false when it did not become active.
bool activate(QWidget* window);

} // namespace testinput
