/*
 * Implements the pseudo-terminal fixture. The constructor opens a raw pair and keeps only the
 * non-blocking master end. writeAll and readExactly loop on that descriptor until they are done or
 * a deadline passes. Both loops retry on EINTR and wait briefly through the hang-up state the
 * master shows while the tool has the slave closed. The destructor unsets every variable mapTo
 * set, closes the master and closes any slave taken by holdSlave.
 */
#include "ptypair.h"

#include <QByteArray>
#include <QtGlobal>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace serialtest {

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll treats a negative timeout as waiting forever.
int msLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// While the tool has the slave closed the master reports a hang-up at
// every poll; this waits a little instead of spinning.
constexpr int kClosedSlavePollMs = 5;

} // namespace

Bytes bytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes bytes(std::initializer_list<int> values) {
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

PtyPair::PtyPair() {
    int master = -1;
    int slave = -1;
    char name[256] = {};
    termios raw{};
    // Raw mode lets bytes pass unchanged, with no echo, line editing or CR/LF translation.
    cfmakeraw(&raw);
    if (::openpty(&master, &slave, name, &raw, nullptr) != 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    // The tool opens the slave itself; holding it here would hide its closes.
    ::close(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    // Assigned last; the only throw comes before any descriptor is kept.
    m_master = master;
    m_slavePath = name;
}

PtyPair::~PtyPair() {
    for (const std::string& var : m_mapped)
        qunsetenv(var.c_str());
    closeMaster();
    if (m_heldSlave >= 0)
        ::close(m_heldSlave);
}

void PtyPair::mapTo(int comNumber) {
    // For example, comNumber 1 gives COM1_DEVICE. Every call is recorded, repeats included, so the
    // destructor can unset each name.
    const std::string var = "COM" + std::to_string(comNumber) + "_DEVICE";
    qputenv(var.c_str(), QByteArray::fromStdString(m_slavePath));
    m_mapped.push_back(var);
}

bool PtyPair::writeAll(const void* data, std::size_t n, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t done = 0;
    while (done < n) {
        if (m_master < 0)
            return false;
        const ssize_t w = ::write(m_master, p + done, n - done);
        if (w > 0) {
            done += static_cast<std::size_t>(w);
            continue;
        }
        // An interrupted write is retried at once, before the deadline is checked.
        if (w < 0 && errno == EINTR)
            continue;
        // The deadline is only checked once a write made no progress.
        if (Clock::now() >= deadline)
            return false;
        if (w < 0 && errno == EIO) { // the tool has the slave closed
            std::this_thread::sleep_for(std::chrono::milliseconds(kClosedSlavePollMs));
            continue;
        }
        // The master's buffer is full, so this waits for room. Each wait lasts at most 50 ms, so
        // the deadline and a closed master are checked again soon.
        pollfd pfd{m_master, POLLOUT, 0};
        ::poll(&pfd, 1, std::min(msLeft(deadline), 50));
    }
    return true;
}

bool PtyPair::writeAll(std::string_view data, int timeoutMs) {
    return writeAll(data.data(), data.size(), timeoutMs);
}

bool PtyPair::writeAll(const Bytes& data, int timeoutMs) {
    return writeAll(data.data(), data.size(), timeoutMs);
}

Bytes PtyPair::readExactly(std::size_t n, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    Bytes out;
    std::uint8_t buffer[4096];
    // Ends early when closeMaster() ran and returns whatever had arrived by then.
    while (out.size() < n && m_master >= 0) {
        const ssize_t r = ::read(m_master, buffer, std::min(sizeof buffer, n - out.size()));
        if (r > 0) {
            out.insert(out.end(), buffer, buffer + r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        const int left = msLeft(deadline);
        if (left == 0)
            break;
        pollfd pfd{m_master, POLLIN, 0};
        const int rc = ::poll(&pfd, 1, left);
        // poll returned with a hang-up or error flag but no data. Sleeping up to 5 ms stops the
        // loop from spinning on instant returns.
        if (rc > 0 && !(pfd.revents & POLLIN))
            ::poll(nullptr, 0, std::min(left, kClosedSlavePollMs));
    }
    return out;
}

Bytes PtyPair::readFor(int ms) {
    // size_t(-1) is the largest size, so only the time limit ends this read.
    return readExactly(static_cast<std::size_t>(-1), ms);
}

void PtyPair::discardInput() {
    std::uint8_t buffer[4096];
    // On the non-blocking master, read returns -1 once it is drained, which ends the loop.
    while (m_master >= 0 && ::read(m_master, buffer, sizeof buffer) > 0) {
    }
}

int PtyPair::holdSlave() {
    // Opened once, and later calls return the same descriptor. After a failed open it stays -1, so
    // the next call tries again.
    if (m_heldSlave < 0)
        m_heldSlave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    return m_heldSlave;
}

void PtyPair::closeMaster() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

} // namespace serialtest
