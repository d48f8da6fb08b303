#include "ptyline.h"

// termios2 carries any rate; its kernel header cannot share a file with <termios.h>.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace stationtest {

PtyLine ptyLine(int masterFd) {
    termios2 t{};
    if (::ioctl(masterFd, TCGETS2, &t) != 0)
        return {};
    const tcflag_t size = t.c_cflag & CSIZE;
    return {t.c_ospeed,
            size == CS5   ? 5
            : size == CS6 ? 6
            : size == CS7 ? 7
                          : 8,
            (t.c_cflag & PARENB) != 0, (t.c_cflag & CSTOPB) != 0};
}

} // namespace stationtest
