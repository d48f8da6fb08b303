#include "comm/comport.h"

#include "comm/portnames.h"
#include "comm/ttydevice.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QThread>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

using Clock = std::chrono::steady_clock;

// Closing hands what is still queued to the driver for at most this long.
constexpr auto kCloseFlushLimit = std::chrono::milliseconds(500);
constexpr std::size_t kChunk = 65536;
// What a gone device's driver can still hold is small; this only bounds it.
constexpr std::size_t kGoneDrainLimit = std::size_t(1) << 20;
// The GUI thread reads the line while its loop runs; when it has not been
// seen for this long while input waits, the dispatcher reads for it. Short
// next to what the driver can hold, long next to one event's handling.
constexpr auto kGuiGrace = std::chrono::milliseconds(20);

std::mutex g_promptMutex;
ComPort::PortPrompt g_prompt;

void wake(int fd) {
    if (fd < 0)
        return;
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(fd, &one, sizeof one);
}

AnsiString openFailure(const std::string& name, const std::string& device, std::uint32_t code) {
    AnsiString text = ansi("无法打开串口 ") + name;
    if (device != name)
        text += " (" + device + ")";
    text += code == 5 ? ansi("：串口被占用或无权访问") : ansi("：串口不存在");
    return text;
}

} // namespace

struct ComPort::Impl {
    // Settings, used on the GUI thread.
    int comNumber = 0;
    std::int32_t baud = 9600;
    Parity parity = Parity::None;
    int dataBits = 8;
    int stopBits = 1;
    int inSize = 4096;
    int outSize = 4096;
    bool autoOpen = true;
    bool promptForPort = true;

    // The open line. fd and wakeFd change only on the GUI thread while no
    // dispatcher runs.
    std::string name;
    int fd = -1;
    int wakeFd = -1;
    std::thread dispatcher;
    std::atomic<bool> open{false};
    std::atomic<bool> gone{false};
    std::atomic<bool> stop{false};
    std::uint64_t session = 0;

    // Reading on the GUI thread: the notifier and its buffer are the GUI
    // thread's alone. guiReads is set while a notifier reads; guiSeen is when
    // the GUI thread last ran its loop for the port (a read or a trigger).
    QSocketNotifier* notifier = nullptr;
    std::vector<std::uint8_t> guiBuffer;
    std::atomic<bool> guiReads{false};
    std::atomic<Clock::rep> guiSeen{0};

    // Shared with the dispatcher.
    mutable std::mutex mutex;
    std::condition_variable room;
    std::deque<std::uint8_t> in;
    std::deque<std::uint8_t> out;
    std::size_t inLimit = 4096;
    std::size_t outLimit = 4096;
    bool triggerPending = false;
    bool readerStalled = false;
    std::uint64_t arrived = 0; // bytes ever put into `in`
    std::uint64_t taken = 0;   // bytes ever taken out of it

    LineSettings lineSettings() const {
        LineSettings s;
        s.baudRate = baud;
        s.dataBits = dataBits;
        s.parity = parity;
        s.stopBits = stopBits == 2 ? StopBits::Two : StopBits::One;
        return s;
    }

    void run(ComPort* owner, std::uint64_t runSession);
    void flushOnClose();
    void postTrigger(ComPort* owner);
    bool readInto(std::uint8_t* buffer, std::size_t length, std::size_t& got);
    void reportGone(ComPort* owner, std::uint64_t goneSession);
    void seenOnGui() { guiSeen.store(Clock::now().time_since_epoch().count()); }
    // Room left in the input buffer; called with the mutex held.
    std::size_t roomLeft() const { return in.size() < inLimit ? inLimit - in.size() : 0; }
};

// Called with the mutex held, which keeps the reads of the two threads, and
// so the bytes, in order. False when the line is gone.
bool ComPort::Impl::readInto(std::uint8_t* buffer, std::size_t length, std::size_t& got) {
    got = 0;
    const ssize_t n = ::read(fd, buffer, length);
    if (n > 0) {
        got = static_cast<std::size_t>(n);
        in.insert(in.end(), buffer, buffer + got);
        arrived += got;
        return true;
    }
    // Raw mode with VMIN 1: a read of 0 is a hang-up.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
}

// Whichever thread sees the device go first: the port counts as closed at
// once and is closed on the GUI thread, after the triggers already posted.
void ComPort::Impl::reportGone(ComPort* owner, std::uint64_t goneSession) {
    if (gone.exchange(true))
        return;
    {
        std::lock_guard lock(mutex); // no waiter for room misses the news
    }
    room.notify_all();
    wake(wakeFd);
    const auto close = [owner, goneSession] { owner->deviceGone(goneSession); };
    QMetaObject::invokeMethod(owner, close, Qt::QueuedConnection);
}

// Called with the mutex held.
void ComPort::Impl::postTrigger(ComPort* owner) {
    if (triggerPending || in.empty())
        return;
    triggerPending = true;
    const auto deliver = [owner] { owner->deliverTrigger(); };
    QMetaObject::invokeMethod(owner, deliver, Qt::QueuedConnection);
}

void ComPort::Impl::run(ComPort* owner, std::uint64_t runSession) {
    std::vector<std::uint8_t> buffer(kChunk);
    bool lost = false;
    // While the GUI thread reads, input is left to it; the dispatcher only
    // looks now and then whether it still does. Input seen waiting while it
    // is quiet (armed) is left to it for one more grace; after that the
    // dispatcher stands in and reads at once until the GUI thread is seen.
    bool armed = false;
    bool standIn = false;
    Clock::time_point armedAt;
    while (!stop.load() && !gone.load() && !lost) {
        std::size_t space = 0;
        bool wantWrite = false;
        {
            std::lock_guard lock(mutex);
            space = roomLeft();
            if (space == 0)
                readerStalled = true;
            wantWrite = !out.empty();
        }
        bool watchIn = false;
        int timeout = -1;
        if (space > 0 && !guiReads.load()) {
            watchIn = standIn = true;
        } else if (space > 0) {
            const auto now = Clock::now();
            const auto seen = Clock::time_point(Clock::duration(guiSeen.load()));
            if (now - seen < kGuiGrace) {
                armed = standIn = false;
                timeout = static_cast<int>(kGuiGrace.count());
            } else if (standIn || !armed) {
                watchIn = true;
            } else if (now - armedAt >= kGuiGrace) {
                watchIn = standIn = true;
            } else {
                const auto left =
                    std::chrono::ceil<std::chrono::milliseconds>(armedAt + kGuiGrace - now);
                timeout = static_cast<int>(left.count());
            }
        }
        pollfd fds[2] = {
            {wakeFd, POLLIN, 0},
            {fd, static_cast<short>((watchIn ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0}};
        if (::poll(fds, 2, timeout) < 0) {
            if (errno == EINTR)
                continue;
            lost = true;
            break;
        }
        if (fds[0].revents & POLLIN) {
            std::uint64_t value;
            [[maybe_unused]] ssize_t n = ::read(wakeFd, &value, sizeof value);
        }
        const short ev = fds[1].revents;
        if (ev & (POLLHUP | POLLERR | POLLNVAL)) {
            // The device is gone and nothing more can come: keep what the
            // driver still holds, past InSize if need be, then close.
            std::size_t extra = 0;
            std::size_t got = 0;
            while (extra < kGoneDrainLimit) {
                std::lock_guard lock(mutex);
                if (!readInto(buffer.data(), buffer.size(), got) || got == 0)
                    break;
                extra += got;
                postTrigger(owner);
            }
            lost = true;
            break;
        }
        if (watchIn && (ev & POLLIN)) {
            if (standIn) {
                std::lock_guard lock(mutex);
                std::size_t got = 0;
                lost = !readInto(buffer.data(), std::min(space, buffer.size()), got);
                if (got > 0)
                    postTrigger(owner);
            } else if (!armed) {
                armed = true;
                armedAt = Clock::now();
            }
        }
        if (!lost && wantWrite && (ev & POLLOUT)) {
            std::size_t length = 0;
            {
                std::lock_guard lock(mutex);
                length = std::min(out.size(), buffer.size());
                std::copy(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(length),
                          buffer.begin());
            }
            const ssize_t n = ::write(fd, buffer.data(), length);
            if (n > 0) {
                {
                    std::lock_guard lock(mutex);
                    out.erase(out.begin(), out.begin() + n);
                }
                room.notify_all();
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                lost = true;
            }
        }
    }
    if (lost) {
        reportGone(owner, runSession);
        return;
    }
    if (gone.load())
        return; // the GUI thread saw the device go
    flushOnClose();
}

void ComPort::Impl::flushOnClose() {
    const auto deadline = Clock::now() + kCloseFlushLimit;
    std::vector<std::uint8_t> rest;
    {
        std::lock_guard lock(mutex);
        rest.assign(out.begin(), out.end());
        out.clear();
    }
    std::size_t done = 0;
    while (done < rest.size()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0 || !(p.revents & POLLOUT))
            break;
        const ssize_t n = ::write(fd, rest.data() + done, rest.size() - done);
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

ComPort::ComPort(QObject* parent) : QObject(parent), d(std::make_unique<Impl>()) {}

ComPort::~ComPort() {
    closeLine();
}

void ComPort::setComNumber(int n) {
    d->comNumber = n;
}
int ComPort::comNumber() const {
    return d->comNumber;
}

void ComPort::setBaud(std::int32_t b) {
    d->baud = b;
    applyIfOpen();
}
std::int32_t ComPort::baud() const {
    return d->baud;
}

void ComPort::setParity(Parity p) {
    d->parity = p;
    applyIfOpen();
}
Parity ComPort::parity() const {
    return d->parity;
}

void ComPort::setDataBits(int n) {
    d->dataBits = n;
    applyIfOpen();
}
int ComPort::dataBits() const {
    return d->dataBits;
}

void ComPort::setStopBits(int n) {
    d->stopBits = n;
    applyIfOpen();
}
int ComPort::stopBits() const {
    return d->stopBits;
}

// Buffer sizes take effect at the next open.
void ComPort::setInSize(int n) {
    d->inSize = n;
}
int ComPort::inSize() const {
    return d->inSize;
}
void ComPort::setOutSize(int n) {
    d->outSize = n;
}
int ComPort::outSize() const {
    return d->outSize;
}

void ComPort::setAutoOpen(bool on) {
    d->autoOpen = on;
}
bool ComPort::autoOpen() const {
    return d->autoOpen;
}
void ComPort::setPromptForPort(bool on) {
    d->promptForPort = on;
}
bool ComPort::promptForPort() const {
    return d->promptForPort;
}

void ComPort::setPortPrompt(PortPrompt prompt) {
    std::lock_guard lock(g_promptMutex);
    g_prompt = std::move(prompt);
}

void ComPort::applyIfOpen() {
    if (!isOpen())
        return;
    if (!tty::applySettings(d->fd, d->lineSettings()))
        throw ComPortError(ansi("串口 ") + d->name + ansi(" 不接受这些设置"));
}

bool ComPort::isOpen() const {
    return d->open.load() && !d->gone.load();
}

void ComPort::setOpen(bool open) {
    if (!open) {
        closeLine();
        return;
    }
    if (isOpen())
        return;
    closeLine(); // a line the device left

    std::string name;
    std::string device;
    if (d->comNumber > 0) {
        name = "COM" + std::to_string(d->comNumber);
        device = devicePathForPort(d->comNumber);
    } else {
        PortPrompt prompt;
        if (d->promptForPort) {
            std::lock_guard lock(g_promptMutex);
            prompt = g_prompt;
        }
        if (!prompt)
            throw ComPortError(ansi("未指定串口号"));
        const std::optional<std::string> chosen = prompt();
        if (!chosen || chosen->empty())
            throw ComPortError(ansi("未选择串口"));
        name = *chosen;
        device = resolvePortName(name);
    }
    if (d->inSize < 1 || d->outSize < 1)
        throw ComPortError(ansi("串口缓冲区大小无效"));
    if (d->stopBits != 1 && d->stopBits != 2)
        throw ComPortError(ansi("串口 ") + name + ansi(" 不接受这些设置"));

    std::uint32_t error = 0;
    const int fd = tty::openExclusive(device, error);
    if (fd < 0)
        throw ComPortError(openFailure(name, device, error));
    if (!tty::applySettings(fd, d->lineSettings())) {
        tty::closeDevice(fd);
        throw ComPortError(ansi("串口 ") + name + ansi(" 不接受这些设置"));
    }
    tty::setDtr(fd, true);
    tty::setRts(fd, true);
    const int wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd < 0) {
        tty::closeDevice(fd);
        throw ComPortError(ansi("无法打开串口 ") + name);
    }

    {
        std::lock_guard lock(d->mutex);
        d->in.clear();
        d->out.clear();
        d->inLimit = static_cast<std::size_t>(d->inSize);
        d->outLimit = static_cast<std::size_t>(d->outSize);
        d->readerStalled = false;
    }
    d->name = name;
    d->fd = fd;
    d->wakeFd = wakeFd;
    d->stop.store(false);
    d->gone.store(false);
    d->open.store(true);
    const std::uint64_t session = ++d->session;
    // Input is read where it is handled, on this object's thread, when that
    // thread runs a loop; otherwise the dispatcher reads it all.
    if (QCoreApplication::instance() && QThread::currentThread() == thread()) {
        d->guiBuffer.resize(kChunk);
        d->notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(d->notifier, &QSocketNotifier::activated, this, [this] { readOnGui(); });
        d->seenOnGui();
        d->guiReads.store(true);
    }
    d->dispatcher = std::thread([this, session] { d->run(this, session); });
}

void ComPort::closeLine() {
    if (!d->open.load())
        return;
    d->stop.store(true);
    wake(d->wakeFd);
    if (d->dispatcher.joinable())
        d->dispatcher.join();
    if (d->notifier) {
        // Possibly inside its own activation (a handler that closes).
        d->notifier->setEnabled(false);
        d->notifier->disconnect(this);
        d->notifier->deleteLater();
        d->notifier = nullptr;
    }
    d->guiReads.store(false);
    {
        std::lock_guard lock(d->mutex);
        d->out.clear();
        ::close(d->wakeFd);
        d->wakeFd = -1;
    }
    tty::closeDevice(d->fd);
    d->fd = -1;
    d->open.store(false);
    d->gone.store(false);
    d->room.notify_all();
}

void ComPort::deviceGone(std::uint64_t session) {
    if (session != d->session || !d->open.load())
        return;
    closeLine();
    emit closedByDevice();
}

void ComPort::readOnGui() {
    Impl& s = *d;
    s.seenOnGui();
    if (!s.notifier)
        return;
    bool fresh = false;
    bool stalled = false;
    bool lost = s.gone.load();
    if (!lost) {
        std::lock_guard lock(s.mutex);
        const std::size_t space = s.roomLeft();
        if (space == 0) {
            s.readerStalled = stalled = true;
        } else {
            std::size_t got = 0;
            lost = !s.readInto(s.guiBuffer.data(), std::min(space, s.guiBuffer.size()), got);
            if (got > 0 && !s.triggerPending)
                s.triggerPending = fresh = true;
        }
    }
    if (stalled || lost)
        s.notifier->setEnabled(false); // room or the close resumes / ends it
    if (lost)
        s.reportGone(this, s.session);
    if (fresh)
        deliverTrigger(); // the trigger, taken at once
}

void ComPort::resumeGuiReads() {
    if (d->notifier && !d->gone.load())
        d->notifier->setEnabled(true);
}

void ComPort::deliverTrigger() {
    d->seenOnGui();
    std::size_t count = 0;
    std::uint64_t arrivedBefore = 0;
    std::uint64_t takenBefore = 0;
    {
        std::lock_guard lock(d->mutex);
        count = std::min<std::size_t>(d->in.size(), 0xFFFF);
        arrivedBefore = d->arrived;
        takenBefore = d->taken;
        // The trigger is taken: bytes that come while the handler runs post
        // the next one, which a box or modal window inside the handler
        // delivers at once, nested, as the component's posted messages were.
        d->triggerPending = false;
        if (count == 0 || !OnTrigger)
            return;
    }
    try {
        OnTrigger(*this, TriggerAvail, 0, static_cast<std::uint16_t>(count));
    } catch (const std::exception& e) {
        qWarning("ComPort: trigger handler failed: %s", e.what());
    } catch (...) {
        qWarning("ComPort: trigger handler failed");
    }
    std::lock_guard lock(d->mutex);
    // Follow up while the handler makes progress or more has come; a
    // handler that leaves the bytes alone is asked again when new ones come.
    if (d->taken != takenBefore || d->arrived != arrivedBefore)
        d->postTrigger(this);
}

std::uint8_t ComPort::getChar() {
    std::uint8_t b = 0;
    if (getBlock(&b, 1) == 0)
        throw ComPortError(ansi("串口输入缓冲区中没有数据"));
    return b;
}

int ComPort::getBlock(void* data, int length) {
    std::size_t n = 0;
    bool resume = false;
    {
        std::lock_guard lock(d->mutex);
        n = std::min(d->in.size(), static_cast<std::size_t>(std::max(0, length)));
        const auto end = d->in.begin() + static_cast<std::ptrdiff_t>(n);
        std::copy(d->in.begin(), end, static_cast<std::uint8_t*>(data));
        d->in.erase(d->in.begin(), end);
        d->taken += n;
        if (d->readerStalled && d->in.size() <= d->inLimit / 2) {
            d->readerStalled = false;
            resume = true;
            wake(d->wakeFd);
        }
    }
    if (resume) {
        if (QThread::currentThread() == thread())
            resumeGuiReads();
        else
            QMetaObject::invokeMethod(this, &ComPort::resumeGuiReads, Qt::QueuedConnection);
    }
    return static_cast<int>(n);
}

int ComPort::charReady() const {
    std::lock_guard lock(d->mutex);
    return static_cast<int>(d->in.size());
}

void ComPort::ensureOpen() {
    if (isOpen())
        return;
    if (!d->autoOpen)
        throw ComPortError(ansi("串口未打开"));
    setOpen(true);
}

void ComPort::putString(const AnsiString& s) {
    putBlock(s.data(), static_cast<int>(s.size()));
}

void ComPort::putBlock(const void* data, int length) {
    if (data == nullptr || length <= 0)
        return;
    ensureOpen();
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::size_t left = static_cast<std::size_t>(length);
    std::unique_lock lock(d->mutex);
    auto stallDeadline = Clock::now() + kOutputStallLimit;
    while (left > 0) {
        const bool ready = d->room.wait_until(lock, stallDeadline, [&] {
            return d->out.size() < d->outLimit || d->gone.load() || !d->open.load();
        });
        if (d->gone.load() || !d->open.load())
            throw ComPortError(ansi("串口 ") + d->name + ansi(" 已断开"));
        if (!ready)
            throw outputStallError();
        const std::size_t n = std::min(left, d->outLimit - d->out.size());
        d->out.insert(d->out.end(), p, p + n);
        p += n;
        left -= n;
        wake(d->wakeFd);
        stallDeadline = Clock::now() + kOutputStallLimit;
    }
}

ComPortError ComPort::outputStallError() const {
    return ComPortError(ansi("串口 ") + d->name + ansi(" 输出缓冲区已满"));
}

int ComPort::outBuffUsed() const {
    if (!isOpen())
        return 0;
    std::size_t used = 0;
    {
        std::lock_guard lock(d->mutex);
        used = d->out.size();
    }
    return static_cast<int>(used) + tty::bytesWaitingOut(d->fd);
}

int ComPort::outBuffFree() const {
    return std::max(0, d->outSize - outBuffUsed());
}

} // namespace platform
