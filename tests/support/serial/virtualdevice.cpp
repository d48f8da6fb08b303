// A Modbus RTU slave on a fresh pseudo-terminal, for running a tool without
// hardware. Prints the device path on one line, then serves until killed
// (Ctrl-C, SIGTERM), or until stdin closes when stdin is a pipe. A terminal
// on stdin is left alone: a background job reading it would be stopped.
//
//   virtualdevice [--link PATH] [--address N]
//
// Registers 0..99 hold 0x1234, 0xFFFE, then their own number.

#include "serial/modbusslave.h"
#include "serial/serveloop.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

int usage() {
    std::fprintf(stderr, "usage: virtualdevice [--link PATH] [--address N]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string link;
    int address = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--link" && i + 1 < argc)
            link = argv[++i];
        else if (arg == "--address" && i + 1 < argc)
            address = std::atoi(argv[++i]);
        else
            return usage();
    }
    if (address < 1 || address > 247)
        return usage();

    // First, so the threads started below never see the stop signals.
    serialtest::StopSignals stop;

    serialtest::PtyPair pty;
    serialtest::ModbusSlave slave(pty, static_cast<std::uint8_t>(address));
    slave.setRegister(0, 0x1234);
    slave.setRegister(1, 0xFFFE);
    for (std::size_t i = 2; i < 100; ++i)
        slave.setRegister(i, static_cast<std::uint16_t>(i));
    slave.start();

    if (!link.empty()) {
        struct stat st = {};
        if (::lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            ::unlink(link.c_str());
        if (::symlink(pty.slavePath().c_str(), link.c_str()) != 0) {
            std::fprintf(stderr, "virtualdevice: cannot link %s: %s\n", link.c_str(),
                         std::strerror(errno));
            return 1;
        }
    }
    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    stop.serve();
    slave.stop();
    if (!link.empty())
        ::unlink(link.c_str());
    return 0;
}
