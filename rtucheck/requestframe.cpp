/*
 * Turns the Command text into request bytes with their CRC. buildFrame cuts the text into
 * two-character pairs and reads each with readHexPair. For each pair it writes the low byte of the
 * last successful read. It then places the CRC from ComputeCrc16 behind the command bytes, low
 * byte first, and records it as text.
 */
#include "requestframe.h"

#include "portlook/crc16.h"
#include "text/numbers.h"

#include <span>

namespace rtucheck {

int ComputeCrc16(const std::uint8_t* bytes, std::int32_t count) {
    if (count <= 0)
        return 0xFFFF;
    return portlook::crc16Modbus(std::span(bytes, static_cast<std::size_t>(count)));
}

namespace {

bool isScanBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

bool readHexPair(std::string_view pair, std::uint32_t& value) {
    std::size_t i = 0;
    while (i < pair.size() && isScanBlank(pair[i]))
        ++i;
    bool negative = false;
    if (i < pair.size() && (pair[i] == '+' || pair[i] == '-')) {
        negative = pair[i] == '-';
        ++i;
    }
    // "0x" is a prefix; with nothing after it inside the pair there is no number.
    if (pair.substr(i) == "0x" || pair.substr(i) == "0X")
        return false;
    std::uint32_t number = 0;
    bool any = false;
    for (; i < pair.size() && platform::hexDigitValue(pair[i]) >= 0; ++i) {
        number = number * 16 + static_cast<std::uint32_t>(platform::hexDigitValue(pair[i]));
        any = true;
    }
    if (!any)
        return false;
    // A minus sign negates modulo 2^32: "-1" gives 0xFFFFFFFF, whose low byte 0xFF is what
    // buildFrame keeps.
    value = negative ? 0u - number : number;
    return true;
}

BuiltFrame buildFrame(std::string_view command, TxFrame& frame) {
    BuiltFrame built;
    std::uint32_t number = 0;
    // The loop stops at 18 bytes or when fewer than two characters remain, so 37 characters give
    // 18 bytes.
    for (std::size_t pos = 0; pos + 2 <= command.size() && built.length < kMaxCommandBytes;
         pos += 2) {
        std::uint32_t value = 0;
        if (readHexPair(command.substr(pos, 2), value))
            number = value;
        frame[built.length++] = static_cast<std::uint8_t>(number & 0xFF);
    }
    const int crc = ComputeCrc16(frame.data(), built.length);
    // The CRC always fits: length is at most 18 and the frame holds 20 bytes.
    frame[built.length] = static_cast<std::uint8_t>(crc & 0xFF);
    frame[built.length + 1] = static_cast<std::uint8_t>((crc >> 8) & 0xFF);
    built.crcText = platform::hexBytes(frame.data() + built.length, 2);
    return built;
}

} // namespace rtucheck
