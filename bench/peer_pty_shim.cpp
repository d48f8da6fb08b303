// Preloaded into the peer terminals (CuteCom, GtkTerm) that bench-peers runs
// on a pseudo-terminal, so that they keep it open as they would a serial
// port: a pseudo-terminal has no modem lines and no device in sysfs.
//   - the modem line calls (TIOCMGET, TIOCMSET, TIOCMBIS, TIOCMBIC) that fail
//     with ENOTTY succeed, with DTR, RTS, CTS, DSR and CD up; CuteCom closes
//     the port at the first failure;
//   - a udev look-up of a /dev/pts device that finds nothing gets /dev/ptmx's
//     record instead; GtkTerm closes a port udev does not know.
// Nothing else is touched: the bytes the peer reads go the usual way.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <sys/ioctl.h>

namespace {

bool isModemLineCall(unsigned long request) {
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

bool isPtySlave(const char* path) {
    char resolved[4096];
    return path != nullptr && ::realpath(path, resolved) != nullptr &&
           std::strncmp(resolved, "/dev/pts/", 9) == 0;
}

} // namespace

extern "C" {

int ioctl(int fd, unsigned long request, ...) {
    using Ioctl = int (*)(int, unsigned long, void*);
    static const auto real = reinterpret_cast<Ioctl>(::dlsym(RTLD_NEXT, "ioctl"));
    va_list args;
    va_start(args, request);
    void* arg = va_arg(args, void*);
    va_end(args);
    const int result = real(fd, request, arg);
    if (result != -1 || errno != ENOTTY || !isModemLineCall(request))
        return result;
    // Only a terminal gets the made-up lines (TCGETS fails on anything else).
    char termios[256];
    if (real(fd, TCGETS, termios) != 0) {
        errno = ENOTTY;
        return -1;
    }
    if (request == TIOCMGET && arg != nullptr)
        *static_cast<int*>(arg) = TIOCM_DTR | TIOCM_RTS | TIOCM_CTS | TIOCM_DSR | TIOCM_CAR;
    return 0;
}

// GUdevDevice* g_udev_client_query_by_device_file(GUdevClient*, const gchar*)
void* g_udev_client_query_by_device_file(void* client, const char* path) {
    using Query = void* (*)(void*, const char*);
    static const auto real =
        reinterpret_cast<Query>(::dlsym(RTLD_NEXT, "g_udev_client_query_by_device_file"));
    if (real == nullptr)
        return nullptr;
    void* device = real(client, path);
    if (device == nullptr && isPtySlave(path))
        device = real(client, "/dev/ptmx");
    return device;
}

} // extern "C"
