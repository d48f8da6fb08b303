#pragma once
// The system's printf-style formats the tools use for their texts.

#include "text/ansi.h"

#include <cstdint>
#include <initializer_list>
#include <variant>

namespace platform {

// wsprintfA with the conversions the tools use: "%d", "%ld", "%u", "%x"
// (lower case; a negative argument prints as its 32-bit two's complement),
// "%X", "%02X", "%02x", "%s" and "%%". Arguments are 32-bit integers or texts.
using FormatArg = std::variant<std::int32_t, std::uint32_t, AnsiString>;
AnsiString wsprintf(std::string_view format, std::initializer_list<FormatArg> args);

// C's "%6.3f": at least six characters wide, three decimals, blanks in front.
AnsiString format6_3f(double value);
// C's "%.*f" with the given number of decimals.
AnsiString formatFixed(double value, int decimals);

} // namespace platform
