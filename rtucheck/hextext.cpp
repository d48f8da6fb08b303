/*
 * Renders bytes as upper-case hexadecimal text, two digits per byte.
 */
#include "hextext.h"

namespace rtucheck {

platform::AnsiString hexText(const std::uint8_t* bytes, std::size_t count) {
    static const char kDigits[] = "0123456789ABCDEF";
    platform::AnsiString text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        // The high nibble comes first, so 0x3A gives "3A". A count of 0 gives an empty text.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0xF];
    }
    return text;
}

} // namespace rtucheck
