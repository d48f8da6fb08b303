#pragma once

#include <cstdint>

namespace platform {

enum class Parity { None, Odd, Even, Mark, Space };
enum class StopBits { One, OneAndHalf, Two };

// One port's line settings. No flow control is ever set.
struct LineSettings {
    std::int32_t baudRate = 9600;
    int dataBits = 8;
    Parity parity = Parity::None;
    StopBits stopBits = StopBits::One;
    bool dtr = true;
    bool rts = true;
};

} // namespace platform
