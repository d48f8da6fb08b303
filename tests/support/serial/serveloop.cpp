/*
 * Implements StopSignals. The constructor blocks the stop signals for the calling thread and opens
 * a signalfd on them, so a signal arrives as readable data instead of running a handler. serve()
 * polls that descriptor, and also stdin when stdin is a pipe or socket.
 */
#include "serveloop.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <poll.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace serialtest {

namespace {

bool watchStdin() {
    struct stat st = {};
    if (::fstat(STDIN_FILENO, &st) != 0)
        return false;
    return S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
}

} // namespace

StopSignals::StopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (int s : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&signals, s);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    m_fd = ::signalfd(-1, &signals, SFD_CLOEXEC);
}

StopSignals::~StopSignals() {
    if (m_fd >= 0)
        ::close(m_fd);
}

void StopSignals::serve() {
    pollfd fds[2] = {{m_fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    const nfds_t count = watchStdin() ? 2 : 1;
    for (;;) {
        // Any poll error but an interrupted call ends serving.
        if (::poll(fds, count, -1) < 0 && errno != EINTR)
            return;
        if (fds[0].revents)
            return;
        if (count == 2 && fds[1].revents) {
            char buffer[256];
            // Input on stdin is read and thrown away; end of file or a read error ends serving.
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                return;
        }
    }
}

} // namespace serialtest
