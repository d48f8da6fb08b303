#pragma once
// A virtual X server (Xvfb) of the test's own, with or without a window
// manager (openbox), so a test sees what a user on a desktop sees: frames,
// placement, focus hand-over and the installed fonts.
//
//   testdesktop::XServer x;                 // Xvfb on a free display
//   x.startWindowManager();                 // openbox manages its windows
//   runWith("DISPLAY", x.display());        // programs started now show there

#include <string>
#include <sys/types.h>
#include <vector>

namespace testdesktop {

class XServer {
public:
    // Starts Xvfb on a display no other server uses; throws
    // std::runtime_error when it cannot.
    explicit XServer(int width = 1280, int height = 1024);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", for DISPLAY.
    const std::string& display() const { return m_display; }

    // Starts openbox and waits until it has taken over the screen.
    void startWindowManager();
    void stopWindowManager();
    bool hasWindowManager() const { return m_wm > 0; }

private:
    std::string m_display;
    pid_t m_server = -1;
    pid_t m_wm = -1;
};

// A program started on a test's desktop: DISPLAY and QT_QPA_PLATFORM=xcb
// set, then `env` over the test's own environment ("NAME=value" sets NAME,
// a bare "NAME" unsets it); argv[0] is looked up on PATH. Killed when this
// goes, unless it ended before.
class DesktopProgram {
public:
    DesktopProgram(const XServer& x, const std::vector<std::string>& argv,
                   const std::vector<std::string>& env);
    ~DesktopProgram();
    DesktopProgram(const DesktopProgram&) = delete;
    DesktopProgram& operator=(const DesktopProgram&) = delete;

    pid_t pid() const { return m_pid; }
    // True once the program has ended; its wait status then in status().
    bool hasEnded();
    int status() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_status = -1;
};

// Runs a program with DISPLAY set to `display` and returns what it printed
// on stdout; `status` receives its exit status. For the X tools (xdotool,
// xprop, xwininfo) the tests read the desktop with.
std::string runTool(const std::string& display, const std::vector<std::string>& argv,
                    int* status = nullptr);

} // namespace testdesktop
