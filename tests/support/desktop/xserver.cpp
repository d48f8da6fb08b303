/*
 * Starts Xvfb and openbox as children, each in a process group of its own, waits until each is
 * ready, and stops them by group. Xvfb reports its display number through a pipe, and the
 * constructor turns that number into the ":N" the rest use. runTool and DesktopProgram start
 * further programs with DISPLAY pointing there. runTool captures stdout and waits; DesktopProgram
 * leaves its program running until hasEnded reaps it or the destructor kills it. The destructor
 * stops the window manager before the server.
 */
#include "desktop/xserver.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace testdesktop {

namespace {

using namespace std::chrono_literals;

// Only runs in a forked child; _exit(127) on a failed exec skips the parent's atexit handlers and
// stdio flushes.
[[noreturn]] void execOrDie(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// A child in a process group of its own, so stopping it stops what it
// started as well.
pid_t spawn(const std::vector<std::string>& argv, const std::string& display, int keepFd = -1) {
    const pid_t pid = fork();
    if (pid < 0)
        throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
    if (pid == 0) {
        // Set in both child and parent so the group exists whichever runs first, and kill(-pid) in
        // stop reaches it.
        setpgid(0, 0);
        if (!display.empty())
            setenv("DISPLAY", display.c_str(), 1);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 1);
        dup2(devnull, 2);
        // Keeps only keepFd open, so Xvfb can write its display number while inherited pipe ends
        // and sockets stay closed.
        for (int fd = 3; fd < 1024; ++fd)
            if (fd != keepFd)
                close(fd);
        execOrDie(argv);
    }
    setpgid(pid, pid);
    return pid;
}

// Asks the whole group to end, polls 100 times at 10 ms (about one second), then kills it; pid
// becomes -1, so a second call does nothing.
void stop(pid_t& pid) {
    if (pid <= 0)
        return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            return;
        }
        std::this_thread::sleep_for(10ms);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
}

} // namespace

XServer::XServer(int width, int height) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // -displayfd: the server picks a free display and writes its number once
    // it accepts clients.
    m_server = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                      "-nolisten", "tcp", "-noreset"},
                     "", fds[1]);
    // With the parent's write end closed, read returns 0 once Xvfb exits without writing, ending
    // the wait early.
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // The 100 ms timeout brings the loop back to the deadline check while nothing arrives.
        if (poll(&p, 1, 100) <= 0)
            continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0)
            break;
        number.append(buf, std::size_t(n));
        if (number.find('\n') != std::string::npos)
            break;
    }
    close(fds[0]);
    // A written "1\n" becomes "1", and the display becomes ":1".
    while (!number.empty() && (number.back() == '\n' || number.back() == '\r'))
        number.pop_back();
    // Empty after the 20 s deadline, after EOF or after a read error.
    if (number.empty()) {
        stop(m_server);
        throw std::runtime_error("Xvfb did not start (is the xvfb package installed?)");
    }
    m_display = ":" + number;
}

XServer::~XServer() {
    stopWindowManager();
    stop(m_server);
}

void XServer::startWindowManager() {
    // A second call while openbox runs does nothing.
    if (m_wm > 0)
        return;
    // openbox names its check window on the root before it manages new
    // windows; the command it runs once started says it is ready for them.
    char ready[] = "/tmp/openbox-ready-XXXXXX";
    const int fd = mkstemp(ready);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    // Only the name is kept; the file reappears only once openbox has run its startup command.
    unlink(ready);
    m_wm =
        spawn({"openbox", "--sm-disable", "--startup", std::string("touch ") + ready}, m_display);
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < deadline) {
        // Needs both the file and the check window on the root before openbox counts as ready.
        if (access(ready, F_OK) == 0 &&
            runTool(m_display, {"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}).find("window id") !=
                std::string::npos) {
            unlink(ready);
            return;
        }
        std::this_thread::sleep_for(20ms);
    }
    unlink(ready);
    stopWindowManager();
    throw std::runtime_error("openbox did not take over the screen");
}

void XServer::stopWindowManager() {
    stop(m_wm);
}

std::string runTool(const std::string& display, const std::vector<std::string>& argv, int* status) {
    int fds[2];
    if (pipe(fds) != 0)
        throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        dup2(fds[1], 1);
        const int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, 0);
        dup2(devnull, 2);
        close(fds[0]);
        close(fds[1]);
        execOrDie(argv);
    }
    // The parent keeps only the read end, so read returns 0 once the tool exits.
    close(fds[1]);
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n > 0)
            out.append(buf, std::size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(fds[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    if (status)
        *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

DesktopProgram::DesktopProgram(const XServer& x, const std::vector<std::string>& argv,
                               const std::vector<std::string>& env) {
    // The argument array is built before the fork, so the child only sets its environment and
    // calls exec.
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    m_pid = fork();
    if (m_pid < 0)
        throw std::runtime_error("fork for " + argv.at(0));
    if (m_pid == 0) {
        setenv("DISPLAY", x.display().c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        // "LANG=C" sets LANG to "C"; a bare "LANG" removes it. Entries apply in order, after
        // DISPLAY and QT_QPA_PLATFORM, so they can override either.
        for (const std::string& e : env) {
            const std::size_t eq = e.find('=');
            if (eq == std::string::npos)
                unsetenv(e.c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.c_str() + eq + 1, 1);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
}

DesktopProgram::~DesktopProgram() {
    if (m_pid > 0) {
        // Kills the program alone, since it is not given a group of its own.
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool DesktopProgram::hasEnded() {
    if (m_pid <= 0)
        return true;
    int status = 0;
    // Returns false while the program runs; once reaped, m_pid is -1, so the destructor sends no
    // signal.
    if (waitpid(m_pid, &status, WNOHANG) != m_pid)
        return false;
    m_status = status;
    m_pid = -1;
    return true;
}

} // namespace testdesktop
