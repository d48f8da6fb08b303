#pragma once
// The reply side of an exchange: the copy of the last reply, the test
// against the request and the holding-register values of a function-3 reply.

#include "requestframe.h"

#include "text/ansi.h"

#include <array>
#include <cstdint>

namespace rtucheck {

constexpr int kRxFrameSize = 100;
constexpr int kValueFields = 20;
using RxFrame = std::array<std::uint8_t, kRxFrameSize>;

// Copies n received bytes to the front of the copy and a zero byte behind them
// when there is room; the rest keeps what earlier replies left.
void storeReply(RxFrame& copy, const std::uint8_t* bytes, std::uint32_t n);

// Address and function code of the reply equal those of the request.
bool replyMatches(const RxFrame& reply, const TxFrame& request);

// Values a byte count holds at the register size, at most the twenty fields.
int registerValueCount(std::uint16_t byteCount, std::uint16_t registerSize);

// Value k (from 0): registerSize bytes from byte 3 + k * registerSize, high first.
std::uint32_t registerValue(const RxFrame& reply, int k, std::uint16_t registerSize);

// The value as shown: signed by two's complement at its size when asked,
// divided by 10^decimals, "%6.3f".
platform::AnsiString registerValueText(std::uint32_t raw, std::uint16_t registerSize, bool isSigned,
                                       std::uint32_t decimals);

} // namespace rtucheck
