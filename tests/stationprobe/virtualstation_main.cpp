// A station on a fresh pseudo-terminal, for running stationprobe without an
// instrument. Prints the device path on one line, then answers until killed
// or until its standard input (a pipe) closes.
//
//   virtualstation [--station N]

#include "serial/instrumentprogram.h"
#include "tests/stationprobe/virtualstation.h"

int main(int argc, char** argv) {
    return serialtest::runInstrumentProgram<stationtest::VirtualStation>(
        argc, argv, "virtualstation", "--station", 1);
}
