// A station on a fresh pseudo-terminal, for running stationprobe without an
// instrument. Prints the device path on one line, then answers until killed
// or until its standard input (a pipe) closes.
//
//   virtualstation [--station N]

#include "serveloop.h"
#include "virtualstation.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    int station = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--station" && i + 1 < argc) {
            station = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: virtualstation [--station N]\n");
            return 2;
        }
    }
    if (station < 0 || station > 255) {
        std::fprintf(stderr, "virtualstation: the station number is 0 to 255\n");
        return 2;
    }

    // First, so the instrument thread never sees the stop signals.
    serialtest::StopSignals stop;

    serialtest::PtyPair pty;
    stationtest::VirtualStation device(pty, static_cast<std::uint8_t>(station));
    device.start();
    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    stop.serve();
    device.stop();
    return 0;
}
