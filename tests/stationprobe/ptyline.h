#pragma once
// The line settings a tool gave the slave end of a pseudo-terminal, as seen
// from the master end.

#include <cstdint>

namespace stationtest {

struct PtyLine {
    std::uint32_t baud = 0;
    int dataBits = 0;
    bool parity = false;
    bool twoStopBits = false;
};
PtyLine ptyLine(int masterFd);

} // namespace stationtest
