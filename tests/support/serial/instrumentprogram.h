#pragma once
// The main of a virtual-instrument program that takes one number option
// (`--station N`, `--unit N`, 0 to 255): it starts the instrument on a fresh
// pseudo-terminal, prints the device path on one line and serves until
// stopped (see serveloop.h).
//
//   int main(int argc, char** argv) {
//       return serialtest::runInstrumentProgram<MyInstrument>(argc, argv,
//                                                              "virtualx", "--unit", 1);
//   }

#include "pty/ptypair.h"
#include "serveloop.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace serialtest {

template <class Instrument>
int runInstrumentProgram(int argc, char** argv, const char* program, const char* option,
                         int number) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == option && i + 1 < argc) {
            number = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: %s [%s N]\n", program, option);
            return 2;
        }
    }
    if (number < 0 || number > 255) {
        std::fprintf(stderr, "%s: the number of %s is 0 to 255\n", program, option);
        return 2;
    }

    // First, so the instrument's thread never sees the stop signals.
    StopSignals stop;

    PtyPair pty;
    Instrument device(pty, static_cast<std::uint8_t>(number));
    device.start();
    std::printf("%s\n", pty.slavePath().c_str());
    std::fflush(stdout);

    stop.serve();
    device.stop();
    return 0;
}

} // namespace serialtest
