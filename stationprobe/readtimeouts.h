#pragma once
// Read time-outs of the station tester, chosen by the typed baud rate.

#include <cstdint>

namespace stationprobe {

struct ReadTimeouts {
    std::uint32_t interval = 0; // longest gap after a received byte, ms
    std::uint32_t total = 0;    // longest read from its start, ms
};

// 1200: 1200/1600, 2400: 800/1000, 4800: 600/800, 9600: 300/400. Every other
// rate gets finite time-outs too, so every read ends: a rate between two rows
// takes the row of the next slower rate, a faster rate the 9600 row, a rate
// below 1200 the 1200 row stretched by 1200 / rate (at most 16000 ms), and a
// rate the line refuses (0 or negative) the 1200 row.
ReadTimeouts readTimeoutsForBaud(std::int32_t baud);

} // namespace stationprobe
