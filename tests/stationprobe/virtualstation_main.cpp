// A station on a fresh pseudo-terminal, for running stationprobe without an
// instrument. Prints the device path on one line, then answers until killed
// or until its standard input (a pipe or terminal) closes.
//
//   virtualstation [--station N]

#include "virtualstation.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A pipe or a terminal on stdin ends the run when it closes; anything else
// (/dev/null, a file) is not watched.
bool watchStdin() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode) || ::isatty(STDIN_FILENO);
}

} // namespace

int main(int argc, char** argv) {
    int station = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--station" && i + 1 < argc) {
            station = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: virtualstation [--station N]\n");
            return 2;
        }
    }
    if (station < 0 || station > 255) {
        std::fprintf(stderr, "virtualstation: the station number is 0 to 255\n");
        return 2;
    }

    // Signals come through a descriptor, so the instrument thread never sees them.
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    const int sigFd = ::signalfd(-1, &signals, SFD_CLOEXEC);

    serialtest::PtyPair pty;
    stationtest::VirtualStation device(pty, static_cast<std::uint8_t>(station));
    device.start();
    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    pollfd fds[2] = {{sigFd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watchStdin() ? 2 : 1;
    for (;;) {
        if (::poll(fds, count, -1) < 0 && errno != EINTR)
            break;
        if (fds[0].revents)
            break;
        if (count == 2 && fds[1].revents) {
            char buffer[256];
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                break;
        }
    }
    device.stop();
    return 0;
}
