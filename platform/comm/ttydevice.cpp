#include "comm/ttydevice.h"

// termios2 (any baud rate) needs the kernel's own definitions, which clash
// with <termios.h>; this file uses them alone.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform::tty {

namespace {

bool getTermios(int fd, termios2& t) {
    return ::ioctl(fd, TCGETS2, &t) == 0;
}

bool setTermios(int fd, const termios2& t) {
    int rc;
    do {
        rc = ::ioctl(fd, TCSETS2, &t);
    } while (rc != 0 && errno == EINTR);
    return rc == 0;
}

void makeRaw(termios2& t) {
    t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF |
                   IXANY | INPCK | IUCLC | IMAXBEL);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~CRTSCTS;
    t.c_cflag |= CLOCAL | CREAD;
    // One byte wakes a reader; with O_NONBLOCK an empty read then gives
    // EAGAIN and a read of 0 means the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
}

std::uint32_t openErrorCode(int err) {
    switch (err) {
    case EBUSY:
    case EACCES:
    case EPERM:
    case EWOULDBLOCK:
        return 5;
    default:
        return 2;
    }
}

tcflag_t sizeFlag(int dataBits) {
    switch (dataBits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

int dataBitsOf(tcflag_t cflag) {
    switch (cflag & CSIZE) {
    case CS5:
        return 5;
    case CS6:
        return 6;
    case CS7:
        return 7;
    default:
        return 8;
    }
}

Parity parityOf(tcflag_t cflag) {
    if (!(cflag & PARENB))
        return Parity::None;
    if (cflag & CMSPAR)
        return (cflag & PARODD) ? Parity::Mark : Parity::Space;
    return (cflag & PARODD) ? Parity::Odd : Parity::Even;
}

// Standard rates go in as their classic codes, which every program reads;
// any other rate as BOTHER with the number itself.
tcflag_t baudCode(std::int32_t baud) {
    struct Rate {
        std::int32_t baud;
        tcflag_t code;
    };
    static constexpr Rate rates[] = {
        {50, B50},           {75, B75},           {110, B110},         {134, B134},
        {150, B150},         {200, B200},         {300, B300},         {600, B600},
        {1200, B1200},       {1800, B1800},       {2400, B2400},       {4800, B4800},
        {9600, B9600},       {19200, B19200},     {38400, B38400},     {57600, B57600},
        {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
        {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
        {1500000, B1500000}, {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000},
        {3500000, B3500000}, {4000000, B4000000},
    };
    for (const Rate& r : rates)
        if (r.baud == baud)
            return r.code;
    return BOTHER;
}

bool setModemBit(int fd, int bit, bool on) {
    if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0)
        return true;
    // Pseudo-terminals and some adapters have no modem lines.
    return errno == ENOTTY || errno == EINVAL || errno == ENOTSUP;
}

} // namespace

bool isPseudoTerminal(int fd) {
    struct stat st = {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))
        return false;
    const unsigned int m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3; // Unix98 and legacy pty slaves
}

int openExclusive(const std::string& path, std::uint32_t& error) {
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = openErrorCode(errno);
        return -1;
    }
    termios2 t{};
    if (!::isatty(fd) || !getTermios(fd, t)) {
        ::close(fd);
        error = 2;
        return -1;
    }
    // flock holds even against root, whom TIOCEXCL does not stop.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        error = 5;
        return -1;
    }
    ::ioctl(fd, TIOCEXCL);
    makeRaw(t);
    setTermios(fd, t);
    error = 0;
    return fd;
}

void closeDevice(int fd) {
    if (fd < 0)
        return;
    // The exclusive flag outlives us when someone else keeps the device open
    // (a pseudo-terminal's far end); clear it so the port can be opened again.
    ::ioctl(fd, TIOCNXCL);
    ::close(fd);
}

bool readSettings(int fd, LineSettings& settings) {
    termios2 t{};
    if (!getTermios(fd, t))
        return false;
    settings.baudRate = static_cast<std::int32_t>(t.c_ospeed);
    settings.dataBits = dataBitsOf(t.c_cflag);
    settings.parity = parityOf(t.c_cflag);
    settings.stopBits = (t.c_cflag & CSTOPB) ? StopBits::Two : StopBits::One;
    return true;
}

bool applySettings(int fd, const LineSettings& s) {
    if (s.dataBits < 5 || s.dataBits > 8 || s.baudRate <= 0 || s.stopBits == StopBits::OneAndHalf)
        return false;
    termios2 former{};
    if (!getTermios(fd, former))
        return false;
    termios2 t = former;
    makeRaw(t);
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT) | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    const tcflag_t code = baudCode(s.baudRate);
    t.c_cflag |= code | (code == BOTHER ? tcflag_t(BOTHER << IBSHIFT) : 0) | sizeFlag(s.dataBits);
    t.c_ospeed = t.c_ispeed = static_cast<speed_t>(s.baudRate);
    switch (s.parity) {
    case Parity::None:
        break;
    case Parity::Odd:
        t.c_cflag |= PARENB | PARODD;
        break;
    case Parity::Even:
        t.c_cflag |= PARENB;
        break;
    case Parity::Mark:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        break;
    case Parity::Space:
        t.c_cflag |= PARENB | CMSPAR;
        break;
    }
    if (s.stopBits == StopBits::Two)
        t.c_cflag |= CSTOPB;
    if (!setTermios(fd, t))
        return false;

    // A driver may quietly substitute what it cannot do; that is a refusal.
    termios2 now{};
    const tcflag_t format = isPseudoTerminal(fd)
                                ? tcflag_t(CSTOPB)
                                : tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB);
    bool taken = getTermios(fd, now) && (now.c_cflag & format) == (t.c_cflag & format);
    if (taken) {
        const long want = s.baudRate;
        const long got = static_cast<long>(now.c_ospeed);
        taken = std::labs(got - want) * 100 <= want * 3; // a UART's tolerance
    }
    if (!taken) {
        setTermios(fd, former);
        return false;
    }
    return true;
}

bool setDtr(int fd, bool on) {
    return setModemBit(fd, TIOCM_DTR, on);
}
bool setRts(int fd, bool on) {
    return setModemBit(fd, TIOCM_RTS, on);
}

void readModemLines(int fd, LineSettings& settings) {
    int bits = 0;
    if (::ioctl(fd, TIOCMGET, &bits) == 0) {
        settings.dtr = bits & TIOCM_DTR;
        settings.rts = bits & TIOCM_RTS;
    }
}

int bytesWaitingIn(int fd) {
    int n = 0;
    return ::ioctl(fd, TIOCINQ, &n) == 0 ? n : 0;
}

int bytesWaitingOut(int fd) {
    int n = 0;
    return ::ioctl(fd, TIOCOUTQ, &n) == 0 ? n : 0;
}

bool isDeviceGone(int err) {
    return err == EIO || err == ENXIO || err == ENODEV || err == EPIPE || err == EBADF;
}

} // namespace platform::tty
