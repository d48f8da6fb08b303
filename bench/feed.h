#pragma once
// The bytes the receive benchmarks feed, the same for portlook and its
// peers: varied hexadecimal bytes, or lines of text.
#include <cstdint>
#include <string>

namespace bench {

inline std::uint8_t feedByte(std::uint64_t i, bool hex) {
    if (hex)
        return static_cast<std::uint8_t>((i * 31 + 7) & 0xFF);
    static const std::string line = "T=23.5C P=101.3kPa RH=45% ch07 OK 0123456789 abcdefgh\r\n";
    return static_cast<std::uint8_t>(line[i % line.size()]);
}

} // namespace bench
