// A patrol instrument on a fresh pseudo-terminal, for running chanpatrol
// without hardware. Prints the device path on one line, then answers until
// killed or until its standard input (a pipe) closes.
//
//   virtualpatrol [--unit N]

#include "serveloop.h"
#include "virtualpatrol.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int unit = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--unit" && i + 1 < argc) {
            unit = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: virtualpatrol [--unit N]\n");
            return 2;
        }
    }
    if (unit < 0 || unit > 255) {
        std::fprintf(stderr, "virtualpatrol: the unit number is 0 to 255\n");
        return 2;
    }

    // First, so the instrument thread never sees the stop signals.
    serialtest::StopSignals stop;

    serialtest::PtyPair pty;
    patroltest::VirtualPatrol device(pty, static_cast<std::uint8_t>(unit));
    device.start();
    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    stop.serve();
    device.stop();
    return 0;
}
