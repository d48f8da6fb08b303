#pragma once
// The request as the Command field gives it: the text read pair by pair as
// hexadecimal bytes, followed by its CRC-16/MODBUS low byte first.

#include "text/ansi.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace rtucheck {

constexpr int kMaxCommandBytes = 18;
constexpr int kTxFrameSize = kMaxCommandBytes + 2;
using TxFrame = std::array<std::uint8_t, kTxFrameSize>;

// CRC-16/MODBUS of `count` bytes; a count of 0 or less gives 0xFFFF.
int ComputeCrc16(const std::uint8_t* bytes, std::int32_t count);

// One pair of characters read the way "%02X" reads it: blanks skipped, an
// optional sign, then hexadecimal digits up to the pair's end or the first
// other character. False when the pair holds no digit ("  ", "-", "0x", "G1").
bool readHexPair(std::string_view pair, std::uint32_t& value);

struct BuiltFrame {
    std::uint16_t length = 0;     // command bytes, CRC not counted
    platform::AnsiString crcText; // low byte then high byte, "%02X" each
};

// Fills `frame` with at most 18 command bytes cut from `command` in pairs and
// their CRC behind them. A pair without a digit repeats the byte of the last
// pair that had one (0 before the first such pair). An odd last character is
// left out: the caller builds only from texts of even length.
BuiltFrame buildFrame(std::string_view command, TxFrame& frame);

} // namespace rtucheck
