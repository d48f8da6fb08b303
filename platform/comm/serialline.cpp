/*
 * Implements SerialLine over a tty file descriptor kept in Impl. Each call records a code in
 * lastError: ok() clears it and fail() sets it and returns false. Every call except open first
 * needs an open descriptor and fails with ErrorInvalidHandle without one. read and write treat
 * EAGAIN as "nothing now" and wait with ppoll until a deadline built from the stored CommTimeouts.
 * Reaching that deadline returns success with the partial count, not an error. On a
 * pseudo-terminal the format set last is remembered, so getConfig can report it.
 */
#include "comm/serialline.h"

#include "comm/portnames.h"
#include "comm/ttydevice.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <optional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;
// The all-ones 32-bit value, used as a marker in the read time-outs.
constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

// Waits for `events` on fd until `deadline` (none: no limit). Returns the
// revents, 0 on time-out.
short waitFor(int fd, short events, const Clock::time_point* deadline) {
    // The remaining time is recomputed on every pass, so an EINTR or an early zero return never
    // stretches the wait past the deadline.
    for (;;) {
        timespec ts{};
        timespec* timeout = nullptr;
        if (deadline != nullptr) {
            const auto left = *deadline - Clock::now();
            // A deadline already reached gives 0 without polling, which is how a deadline of "now"
            // makes the read return at once.
            if (left <= Clock::duration::zero())
                return 0;
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
            ts.tv_sec = static_cast<time_t>(ns / 1000000000);
            ts.tv_nsec = static_cast<long>(ns % 1000000000);
            timeout = &ts;
        }
        pollfd p{fd, events, 0};
        // A null timeout makes ppoll block without limit.
        const int rc = ::ppoll(&p, 1, timeout, nullptr);
        if (rc > 0)
            return p.revents;
        if (rc == 0)
            continue; // the deadline test above ends the wait
        // Any other poll failure is reported as POLLERR revents; read then retries and lets read()
        // tell what happened, while write fails when POLLOUT is absent.
        if (errno != EINTR)
            return POLLERR;
    }
}

// multiplier * count + constant, capped so that a deadline cannot overflow
// the clock (the cap is decades).
std::chrono::milliseconds totalTime(std::uint32_t multiplier, std::uint32_t count,
                                    std::uint32_t constant) {
    constexpr std::uint64_t kCap = std::uint64_t(1) << 40;
    // For example, multiplier 10, count 100 and constant 50 give 1050 ms. Two 32-bit factors
    // cannot overflow the 64-bit product, and the cap is 2^40 ms.
    const std::uint64_t ms = std::uint64_t(multiplier) * count + constant;
    return std::chrono::milliseconds(static_cast<std::int64_t>(std::min(ms, kCap)));
}

std::uint32_t systemErrorOf(int err) {
    // A device-gone errno maps to ErrorGenFailure and every other errno to ErrorIoDevice.
    return tty::isDeviceGone(err) ? win32::ErrorGenFailure : win32::ErrorIoDevice;
}

} // namespace

// Every text ends in CRLF; an unlisted code gives e.g. "Unknown error 42.\r\n".
std::string systemErrorText(std::uint32_t code) {
    switch (code) {
    case 0:
        return "The operation completed successfully.\r\n";
    case 1:
        return "Incorrect function.\r\n";
    case 2:
        return "The system cannot find the file specified.\r\n";
    case 3:
        return "The system cannot find the path specified.\r\n";
    case 5:
        return "Access is denied.\r\n";
    case 6:
        return "The handle is invalid.\r\n";
    case 22:
        return "The device does not recognize the command.\r\n";
    case 31:
        return "A device attached to the system is not functioning.\r\n";
    case 87:
        return "The parameter is incorrect.\r\n";
    case 121:
        return "The semaphore timeout period has expired.\r\n";
    case 995:
        return "The I/O operation has been aborted because of either a thread exit or an "
               "application request.\r\n";
    case 1117:
        return "The request could not be performed because of an I/O device error.\r\n";
    case 1460:
        return "This operation returned because the timeout period expired.\r\n";
    default:
        return "Unknown error " + std::to_string(code) + ".\r\n";
    }
}

struct SerialLine::Impl {
    int fd = -1;
    CommTimeouts timeouts;
    // Code of the most recent call that went through ok() or fail(); 0 after success.
    std::uint32_t lastError = 0;
    // Only stored; nothing here reads it back for waiting.
    std::uint32_t eventMask = 0;
    bool dtr = true; // the driver raises both on open
    bool rts = true;
    bool pty = false;
    // On a pseudo-terminal the format set last, which the kernel drops.
    std::optional<LineSettings> format;

    bool fail(std::uint32_t code) {
        lastError = code;
        return false;
    }
    bool ok() {
        lastError = 0;
        return true;
    }
    // Short-circuits: true when open, otherwise records ErrorInvalidHandle and returns false.
    bool needOpen() { return fd >= 0 || fail(win32::ErrorInvalidHandle); }
};

SerialLine::SerialLine() : d(std::make_unique<Impl>()) {}

SerialLine::~SerialLine() {
    close();
}

bool SerialLine::open(const std::string& name) {
    // A second open fails with ErrorAccessDenied and leaves the current descriptor in place.
    if (d->fd >= 0)
        return d->fail(win32::ErrorAccessDenied);
    std::uint32_t error = 0;
    const int fd = tty::openExclusive(resolvePortName(name), error);
    if (fd < 0)
        return d->fail(error);
    d->fd = fd;
    // Per-session state is reset so nothing carries over from an earlier open: default time-outs,
    // no event mask, DTR and RTS up, no remembered format.
    d->timeouts = CommTimeouts{};
    d->eventMask = 0;
    d->dtr = d->rts = true;
    d->pty = tty::isPseudoTerminal(fd);
    d->format.reset();
    return d->ok();
}

bool SerialLine::isOpen() const {
    return d->fd >= 0;
}

bool SerialLine::close() {
    // Closing a closed line fails with ErrorInvalidHandle; the destructor ignores that result.
    if (!d->needOpen())
        return false;
    tty::closeDevice(d->fd);
    d->fd = -1;
    return d->ok();
}

bool SerialLine::setupQueues(std::uint32_t, std::uint32_t) {
    // The kernel sizes its own queues; the call only needs an open port.
    return d->needOpen() && d->ok();
}

bool SerialLine::getConfig(LineSettings& settings) {
    if (!d->needOpen())
        return false;
    LineSettings now;
    if (!tty::readSettings(d->fd, now))
        return d->fail(systemErrorOf(errno));
    // On a pty, data bits and parity come from the last setConfig, while baud and stop bits still
    // come from the device.
    if (d->pty && d->format) {
        now.dataBits = d->format->dataBits;
        now.parity = d->format->parity;
    }
    // DTR and RTS start from the cached values; readModemLines then gets the chance to update them
    // from the device.
    now.dtr = d->dtr;
    now.rts = d->rts;
    tty::readModemLines(d->fd, now);
    settings = now;
    return d->ok();
}

bool SerialLine::setConfig(const LineSettings& settings) {
    if (!d->needOpen())
        return false;
    // Any failure to apply is reported as ErrorInvalidParameter, whatever errno says.
    if (!tty::applySettings(d->fd, settings))
        return d->fail(win32::ErrorInvalidParameter);
    if (d->pty)
        d->format = settings;
    // The format is already applied when a modem-line change fails; the failing setter has set
    // lastError.
    if (!setDtr(settings.dtr) || !setRts(settings.rts))
        return false;
    return d->ok();
}

bool SerialLine::setTimeouts(const CommTimeouts& timeouts) {
    if (!d->needOpen())
        return false;
    // Only read and write consult these.
    d->timeouts = timeouts;
    return d->ok();
}

CommTimeouts SerialLine::timeouts() const {
    return d->timeouts;
}

bool SerialLine::purge(unsigned flags) {
    if (!d->needOpen())
        return false;
    // Nothing runs in the background, so the abort flags have nothing to stop.
    if ((flags & PurgeRxClear) && (flags & PurgeTxClear))
        ::tcflush(d->fd, TCIOFLUSH);
    else if (flags & PurgeRxClear)
        ::tcflush(d->fd, TCIFLUSH);
    else if (flags & PurgeTxClear)
        ::tcflush(d->fd, TCOFLUSH);
    // Flags with neither clear bit flush nothing and still succeed.
    return d->ok();
}

bool SerialLine::clearError(std::uint32_t* inQueue, std::uint32_t* outQueue) {
    if (!d->needOpen())
        return false;
    if (inQueue != nullptr)
        *inQueue = static_cast<std::uint32_t>(tty::bytesWaitingIn(d->fd));
    if (outQueue != nullptr)
        *outQueue = static_cast<std::uint32_t>(tty::bytesWaitingOut(d->fd));
    return d->ok();
}

bool SerialLine::setEventMask(std::uint32_t mask) {
    if (!d->needOpen())
        return false;
    d->eventMask = mask;
    return d->ok();
}

bool SerialLine::setDtr(bool on) {
    if (!d->needOpen())
        return false;
    if (!tty::setDtr(d->fd, on))
        return d->fail(systemErrorOf(errno));
    d->dtr = on;
    return d->ok();
}

bool SerialLine::setRts(bool on) {
    if (!d->needOpen())
        return false;
    if (!tty::setRts(d->fd, on))
        return d->fail(systemErrorOf(errno));
    d->rts = on;
    return d->ok();
}

bool SerialLine::read(void* buffer, std::uint32_t max, std::uint32_t& got) {
    got = 0;
    if (!d->needOpen())
        return false;
    // A zero-length read succeeds without touching the descriptor.
    if (max == 0)
        return d->ok();
    auto* out = static_cast<unsigned char*>(buffer);
    const CommTimeouts& t = d->timeouts;
    const auto start = Clock::now();

    // readInterval MAXDWORD with no totals: what waits, at once. With the
    // multiplier also MAXDWORD and a constant: what waits, or the first byte
    // that comes within the constant.
    const bool returnAtOnce =
        t.readInterval == kMaxDword && t.readTotalMultiplier == 0 && t.readTotalConstant == 0;
    const bool firstByteEnds = t.readInterval == kMaxDword && t.readTotalMultiplier == kMaxDword &&
                               t.readTotalConstant != 0 && t.readTotalConstant != kMaxDword;

    // Deadline choice. At-once mode uses start itself, so the first empty read returns. First-byte
    // mode with constant 500 waits up to 500 ms. Totals with multiplier 2, max 100 and constant 10
    // give 210 ms. All zero totals give no limit.
    std::optional<Clock::time_point> totalDeadline;
    if (returnAtOnce) {
        totalDeadline = start;
    } else if (firstByteEnds) {
        totalDeadline = start + std::chrono::milliseconds(t.readTotalConstant);
    } else if (t.readTotalMultiplier != 0 || t.readTotalConstant != 0) {
        totalDeadline = start + totalTime(t.readTotalMultiplier, max, t.readTotalConstant);
    }
    // The interval timer only starts after the first chunk arrives and restarts after each one.
    // Before any data, only the total deadline applies.
    const bool useInterval = !firstByteEnds && !returnAtOnce && t.readInterval != 0;
    std::optional<Clock::time_point> intervalDeadline;

    for (;;) {
        const ssize_t n = ::read(d->fd, out + got, max - got);
        if (n > 0) {
            got += static_cast<std::uint32_t>(n);
            // In first-byte mode, whatever the first successful read() returned ends the call,
            // possibly more than one byte.
            if (got == max || firstByteEnds)
                return d->ok();
            if (useInterval)
                intervalDeadline = Clock::now() + std::chrono::milliseconds(t.readInterval);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
            // The device went away. What came before it is still delivered;
            // the next read reports the failure.
            const int err = n == 0 ? EIO : errno;
            return got > 0 ? d->ok() : d->fail(systemErrorOf(err));
        }
        std::optional<Clock::time_point> deadline = totalDeadline;
        // The earlier of the total and interval deadlines wins.
        if (intervalDeadline && (!deadline || *intervalDeadline < *deadline))
            deadline = intervalDeadline;
        // Time up is a success with whatever arrived, possibly 0 bytes.
        if (deadline && Clock::now() >= *deadline)
            return d->ok();
        const short ev = waitFor(d->fd, POLLIN, deadline ? &*deadline : nullptr);
        if (ev == 0)
            return d->ok();
        // POLLHUP/POLLERR: the next read() tells data from a gone device.
    }
}

bool SerialLine::write(const void* buffer, std::uint32_t len, std::uint32_t& written) {
    written = 0;
    if (!d->needOpen())
        return false;
    const auto* in = static_cast<const unsigned char*>(buffer);
    const CommTimeouts& t = d->timeouts;
    // With zero totals there is no deadline, and write waits for room without limit.
    std::optional<Clock::time_point> deadline;
    if (t.writeTotalMultiplier != 0 || t.writeTotalConstant != 0)
        deadline = Clock::now() + totalTime(t.writeTotalMultiplier, len, t.writeTotalConstant);
    // Partial writes loop until all len bytes are out; len 0 succeeds at once with 0 written.
    while (written < len) {
        const ssize_t n = ::write(d->fd, in + written, len - written);
        if (n > 0) {
            written += static_cast<std::uint32_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return d->fail(systemErrorOf(errno));
        const short ev = waitFor(d->fd, POLLOUT, deadline ? &*deadline : nullptr);
        if (ev == 0)
            return d->ok(); // cut short by the time-out
        // An error or hangup that leaves the line writable is retried, so the next write() reports
        // the real errno.
        if ((ev & (POLLERR | POLLHUP)) && !(ev & POLLOUT))
            return d->fail(win32::ErrorGenFailure);
    }
    return d->ok();
}

// timeouts() and isOpen() do not touch this code.
std::uint32_t SerialLine::lastError() const {
    return d->lastError;
}

} // namespace platform
