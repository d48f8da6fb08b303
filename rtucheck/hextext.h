#pragma once

#include "text/ansi.h"

#include <cstddef>
#include <cstdint>

namespace rtucheck {

// Two upper-case hexadecimal digits per byte ("%02X"), no separators.
platform::AnsiString hexText(const std::uint8_t* bytes, std::size_t count);

} // namespace rtucheck
