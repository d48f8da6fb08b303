/*
 * Stores and reads a received reply in a fixed 100-byte buffer. storeReply copies the bytes in,
 * and registerValue assembles high-first values after the 3-byte header. registerValueText applies
 * the sign and the decimal scaling for display.
 */
#include "registerreply.h"

#include "text/format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace rtucheck {

void storeReply(RxFrame& copy, const std::uint8_t* bytes, std::uint32_t n) {
    // More than 100 bytes are cut at 100, and then no terminating zero is written.
    const std::uint32_t count = std::min<std::uint32_t>(n, kRxFrameSize);
    std::memcpy(copy.data(), bytes, count);
    if (count < kRxFrameSize)
        copy[count] = 0;
}

bool replyMatches(const RxFrame& reply, const TxFrame& request) {
    return reply[0] == request[0] && reply[1] == request[1];
}

int registerValueCount(std::uint16_t byteCount, std::uint16_t registerSize) {
    if (registerSize == 0)
        return 0;
    // For example, 10 bytes at size 2 give 5 values, and 60 bytes give 20, not 30.
    return std::min(byteCount / registerSize, kValueFields);
}

std::uint32_t registerValue(const RxFrame& reply, int k, std::uint16_t registerSize) {
    std::uint32_t value = 0;
    const int first = 3 + k * registerSize;
    for (int i = 0; i < registerSize; ++i)
        value = (value << 8) | reply[static_cast<std::size_t>(first + i)];
    return value;
}

platform::AnsiString registerValueText(std::uint32_t raw, std::uint16_t registerSize, bool isSigned,
                                       std::uint32_t decimals) {
    std::int64_t value = raw;
    const int bits = 8 * registerSize;
    // At size 2, raw 0xFFFE is above 32767 and becomes 65534 - 65536 = -2. With 2 decimals it
    // shows as "-0.020".
    if (isSigned && value > (std::int64_t{1} << (bits - 1)) - 1)
        value -= std::int64_t{1} << bits;
    return platform::format6_3f(static_cast<double>(value) /
                                std::pow(10.0, static_cast<double>(decimals)));
}

} // namespace rtucheck
