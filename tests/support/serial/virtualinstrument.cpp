/*
 * Runs the device side of a PtyPair on its own thread. Test threads call the setters, send(),
 * disconnect() and the readers under m_mutex. run() polls the master end and an eventfd used for
 * wakeups, records each read in m_chunks and feeds the unframed bytes to process(). It moves
 * answers from m_scheduled into m_out once due, then writes m_out as the line takes it. m_changed
 * is notified when bytes arrive, when output drains and when the master is closed;
 * waitForReceived(), waitUntilSent() and disconnect() wait on it.
 */
#include "virtualinstrument.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

namespace serialtest {

namespace {

constexpr int kClosedSlavePollMs = 5;

int msUntil(VirtualInstrument::Clock::time_point t) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(t - VirtualInstrument::Clock::now())
            .count();
    // Rounded up by 1 ms so poll does not wake just short of the time and loop: 4.6 ms left
    // truncates to 4 and returns 5; a time already past gives 0.
    return left < 0 ? 0 : static_cast<int>(left) + 1;
}

} // namespace

VirtualInstrument::VirtualInstrument(PtyPair& line) : m_line(line) {
    // Nonblocking, so draining it in run() never blocks; one read clears every write made before
    // it.
    m_wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wake < 0)
        throw std::runtime_error("eventfd failed");
}

VirtualInstrument::~VirtualInstrument() {
    stop();
    ::close(m_wake);
}

void VirtualInstrument::start() {
    if (m_thread.joinable())
        return;
    // Reset so the instrument can start again after stop().
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

void VirtualInstrument::stop() {
    if (!m_thread.joinable())
        return;
    // The flag is set before the wakeup so the loop sees it as soon as poll returns.
    m_stop = true;
    wakeThread();
    m_thread.join();
}

void VirtualInstrument::wakeThread() {
    const std::uint64_t one = 1;
    // The result is ignored: the counter only needs to be nonzero for poll to report the
    // descriptor readable.
    [[maybe_unused]] ssize_t n = ::write(m_wake, &one, sizeof one);
}

void VirtualInstrument::setHandler(Handler handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void VirtualInstrument::setFrameLength(std::size_t n) {
    std::lock_guard lock(m_mutex);
    m_frameLength = n;
}

void VirtualInstrument::setQuietInterval(int ms) {
    std::lock_guard lock(m_mutex);
    // Zero or negative values become 1 ms.
    m_quietMs = std::max(1, ms);
}

void VirtualInstrument::setFaults(const Faults& faults) {
    std::lock_guard lock(m_mutex);
    m_faults = faults;
}

void VirtualInstrument::clearFaults() {
    std::lock_guard lock(m_mutex);
    // The one-shot fault is dropped too.
    m_faults.reset();
    m_next.reset();
}

void VirtualInstrument::injectNext(const Faults& faults) {
    std::lock_guard lock(m_mutex);
    m_next = faults;
}

void VirtualInstrument::setSilent(bool silent) {
    std::lock_guard lock(m_mutex);
    m_silent = silent;
}

void VirtualInstrument::send(Bytes data) {
    {
        std::lock_guard lock(m_mutex);
        auto due = Clock::now();
        // Unsolicited bytes never go ahead of answers already scheduled: their due time is now or
        // the last entry's, whichever is later.
        if (!m_scheduled.empty())
            due = std::max(due, m_scheduled.back().due);
        m_scheduled.push_back({due, std::move(data)});
    }
    wakeThread();
}

void VirtualInstrument::send(std::string_view data) {
    send(bytes(data));
}

void VirtualInstrument::disconnect() {
    if (!m_thread.joinable()) {
        // With no thread running, nothing else owns the master, so it is closed here.
        m_line.closeMaster();
        return;
    }
    m_disconnect = true;
    wakeThread();
    std::unique_lock lock(m_mutex);
    // Returns once run() has closed the master and notified, or at once if it is already closed.
    m_changed.wait(lock, [this] { return !m_line.isMasterOpen(); });
}

bool VirtualInstrument::waitUntilSent(int timeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [this] { return m_scheduled.empty() && m_out.empty(); });
}

std::vector<VirtualInstrument::Chunk> VirtualInstrument::chunks() const {
    std::lock_guard lock(m_mutex);
    return m_chunks;
}

Bytes VirtualInstrument::received() const {
    std::lock_guard lock(m_mutex);
    Bytes all;
    for (const Chunk& c : m_chunks)
        all.insert(all.end(), c.bytes.begin(), c.bytes.end());
    return all;
}

std::size_t VirtualInstrument::receivedCount() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

bool VirtualInstrument::waitForReceived(std::size_t n, int timeoutMs) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_received >= n; });
}

void VirtualInstrument::clearReceived() {
    std::lock_guard lock(m_mutex);
    m_chunks.clear();
    m_received = 0;
}

int VirtualInstrument::answersSent() const {
    std::lock_guard lock(m_mutex);
    return m_answers;
}

void VirtualInstrument::process(Bytes& pending, bool quiet) {
    // The handler runs without m_mutex held, so it may call the setters, and answer() can take the
    // lock.
    Handler handler;
    std::size_t frameLength = 0;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
        frameLength = m_frameLength;
    }
    if (!handler) {
        // With no handler, input is discarded.
        pending.clear();
        return;
    }
    if (frameLength > 0) {
        // With a frame length of 6 and 14 bytes pending, two requests are taken and 2 bytes wait
        // for more; the quiet flag plays no part.
        while (pending.size() >= frameLength) {
            Bytes request(pending.begin(), pending.begin() + frameLength);
            pending.erase(pending.begin(), pending.begin() + frameLength);
            if (auto reply = handler(request))
                answer(std::move(*reply));
        }
    } else if (quiet && !pending.empty()) {
        Bytes request;
        request.swap(pending);
        if (auto reply = handler(request))
            answer(std::move(*reply));
    }
}

void VirtualInstrument::answer(Bytes reply) {
    std::lock_guard lock(m_mutex);
    Faults f;
    // The one-shot fault takes priority and is used up; m_faults stays until cleared.
    if (m_next) {
        f = *m_next;
        m_next.reset();
    } else if (m_faults) {
        f = *m_faults;
    }
    // A dropped answer is not counted in m_answers, but it still uses up the one-shot fault.
    if (m_silent || f.drop)
        return;
    // truncateTo only shortens: a value at or past the size leaves the reply whole.
    if (f.truncateTo >= 0 && static_cast<std::size_t>(f.truncateTo) < reply.size())
        reply.resize(static_cast<std::size_t>(f.truncateTo));
    // The index is checked against the length after truncation.
    if (f.corruptAt >= 0 && static_cast<std::size_t>(f.corruptAt) < reply.size())
        reply[static_cast<std::size_t>(f.corruptAt)] ^= f.corruptMask;
    if (f.strayBefore)
        reply.insert(reply.begin(), *f.strayBefore);
    if (f.strayAfter)
        reply.push_back(*f.strayAfter);
    // A device answers in order: a late answer holds back the ones after it.
    auto due = Clock::now() + std::chrono::milliseconds(f.delayMs);
    // Answer A delayed 300 ms followed by B with no delay gives B A's due time, so the deque stays
    // ordered by due time.
    if (!m_scheduled.empty())
        due = std::max(due, m_scheduled.back().due);
    m_scheduled.push_back({due, std::move(reply)});
    // Counts answers scheduled, including ones still waiting for their due time.
    ++m_answers;
}

void VirtualInstrument::run() {
    Bytes pending;
    Clock::time_point lastByte{};
    // Starts true so no quiet event fires before the first byte.
    bool quietSeen = true;
    bool slaveClosed = false;
    std::uint8_t buffer[65536];

    while (!m_stop) {
        // exchange clears the request, so each disconnect() closes the master once.
        if (m_disconnect.exchange(false)) {
            std::lock_guard lock(m_mutex);
            m_line.closeMaster();
            m_out.clear();
            m_scheduled.clear();
            m_changed.notify_all();
        }
        int timeout = -1;
        bool wantWrite = false;
        int quietMs = 20;
        {
            std::lock_guard lock(m_mutex);
            const auto now = Clock::now();
            // Due answers are appended to m_out in order; the deque is sorted because every push
            // takes the later of now and the last due time.
            while (!m_scheduled.empty() && m_scheduled.front().due <= now) {
                m_out.insert(m_out.end(), m_scheduled.front().bytes.begin(),
                             m_scheduled.front().bytes.end());
                m_scheduled.pop_front();
            }
            if (!m_scheduled.empty())
                timeout = msUntil(m_scheduled.front().due);
            wantWrite = !m_out.empty();
            quietMs = m_quietMs;
        }
        if (!quietSeen) {
            const int q = msUntil(lastByte + std::chrono::milliseconds(quietMs));
            // The poll timeout is the nearer of the next due answer and the end of the quiet
            // interval.
            timeout = timeout < 0 ? q : std::min(timeout, q);
        }
        // After the slave side closed, polling the master would report at once on every pass, so
        // only the wakeup is polled, and the master is retried every 5 ms.
        if (slaveClosed)
            timeout = timeout < 0 ? kClosedSlavePollMs : std::min(timeout, kClosedSlavePollMs);

        const int master = m_line.masterFd();
        pollfd fds[2] = {{m_wake, POLLIN, 0},
                         {master, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0}};
        const nfds_t count = (slaveClosed || master < 0) ? 1 : 2;
        // With no master open, the loop still comes back every 50 ms to look for one.
        if (master < 0 && timeout < 0)
            timeout = 50;
        ::poll(fds, count, timeout);
        if (fds[0].revents & POLLIN) {
            std::uint64_t v;
            // Drained so the eventfd does not stay readable.
            [[maybe_unused]] ssize_t n = ::read(m_wake, &v, sizeof v);
        }
        // Cleared each pass and set again below while the slave is still closed.
        slaveClosed = false;
        if (count == 2) {
            const short ev = fds[1].revents;
            if (ev & POLLIN) {
                const ssize_t n = ::read(master, buffer, sizeof buffer);
                if (n > 0) {
                    lastByte = Clock::now();
                    quietSeen = false;
                    {
                        std::lock_guard lock(m_mutex);
                        m_chunks.push_back({lastByte, Bytes(buffer, buffer + n)});
                        m_received += static_cast<std::size_t>(n);
                    }
                    m_changed.notify_all();
                    pending.insert(pending.end(), buffer, buffer + n);
                    process(pending, false);
                } else if (n < 0 && errno == EIO) {
                    // EIO from the master means no slave end is open.
                    slaveClosed = true;
                }
            } else if (ev & (POLLHUP | POLLERR)) {
                slaveClosed = true;
            }
            if (!slaveClosed && wantWrite && (ev & POLLOUT)) {
                std::lock_guard lock(m_mutex);
                // Only what the line took is erased; the rest of a partial write waits for the
                // next pass.
                const ssize_t n = ::write(master, m_out.data(), m_out.size());
                if (n > 0)
                    m_out.erase(m_out.begin(), m_out.begin() + n);
            }
            std::lock_guard lock(m_mutex);
            // Output has drained, which waitUntilSent() waits for.
            if (m_out.empty() && m_scheduled.empty())
                m_changed.notify_all();
        }
        // Checked after every poll; quietSeen makes process(pending, true) run once per silence.
        if (!quietSeen && Clock::now() >= lastByte + std::chrono::milliseconds(quietMs)) {
            quietSeen = true;
            process(pending, true);
        }
    }
}

} // namespace serialtest
