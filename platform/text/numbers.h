#pragma once
// The framework's number conversions, byte for byte.

#include "text/ansi.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace platform {

// The framework's integer rule: leading blanks; then an optional sign and
// decimal digits, or hexadecimal digits behind "$", "x", "X", "0x", "0X"
// (up to eight, taken as the 32-bit pattern); nothing after; must fit 32 bits.
std::optional<std::int32_t> tryStrToInt(std::string_view text);
// As tryStrToInt, but a text that does not convert raises ConvertError
// "'%s' 不是一个有效的整形值" with the text in place of %s.
std::int32_t strToInt(std::string_view text);

// The C library's leading-number read: leading white space, an optional
// sign, decimal digits up to the first other character; no digits gives 0.
// Only the first 299 characters are looked at. Out of range wraps to 32 bits.
std::int32_t leadingNumber(std::string_view text);

// The value 0-15 of a hexadecimal digit of either case; -1 for any other byte.
int hexDigitValue(char c);

// Two upper-case hexadecimal digits a byte ("%02X"), each pair followed by
// the separator.
AnsiString hexBytes(std::string_view bytes, std::string_view separator = {});
inline AnsiString hexBytes(const std::uint8_t* bytes, std::size_t count) {
    return hexBytes({reinterpret_cast<const char*>(bytes), count});
}

// Decimal text of a signed 32-bit number.
AnsiString intToStr(std::int64_t value);

} // namespace platform
