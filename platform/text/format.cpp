/*
 * Turns printf-style formats and numbers into ANSI byte strings. wsprintf walks the format once:
 * it parses each conversion's flags, width and precision into a Conversion, takes arguments in
 * order through numberArg or textArg, builds the body with digits and lays it out with pad.
 * formatFixed rounds a double's exact decimal expansion by hand, and format6_3f pads that
 * three-decimal result to six characters.
 */
#include "text/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace platform {

namespace {

// Flags, width and precision of one conversion; a precision of -1 means none was given.
struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
};

// A missing argument (the list ran out) reads as 0. A signed argument keeps its bit pattern, so -1
// comes back as 0xFFFFFFFF and the caller decides how to show it.
std::uint32_t numberArg(const FormatArg* arg) {
    if (!arg)
        return 0;
    if (const auto* i = std::get_if<std::int32_t>(arg))
        return static_cast<std::uint32_t>(*i);
    if (const auto* u = std::get_if<std::uint32_t>(arg))
        return *u;
    return 0; // a text where a number belongs prints as 0 instead of crashing
}

AnsiString textArg(const FormatArg* arg) {
    if (const auto* s = arg ? std::get_if<AnsiString>(arg) : nullptr)
        return *s;
    return {};
}

// Digits are inserted at the front, least significant first, and the do-while makes zero print as
// "0" rather than nothing. For 255 in base 16, upper case: 255 % 16 = 15 gives "F", then 15 gives
// "FF".
AnsiString digits(std::uint32_t value, unsigned base, bool upper) {
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    AnsiString out;
    do {
        out.insert(out.begin(), set[value % base]);
        value /= base;
    } while (value != 0);
    return out;
}

// Width is a minimum only, so a longer body is never cut. Zero padding applies only to numeric
// bodies; text asked for with "0" is padded with blanks.
void pad(AnsiString& out, AnsiString body, const Conversion& conv, bool numeric) {
    const std::size_t width = std::size_t(conv.width);
    if (body.size() >= width) {
        out += body;
    } else if (conv.left) {
        out += body;
        out.append(width - body.size(), ' ');
    } else if (conv.zero && numeric) {
        // Zeros go behind a sign or a "0x".
        std::size_t prefix = 0;
        if (!body.empty() && body[0] == '-')
            prefix = 1;
        else if (body.size() >= 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X'))
            prefix = 2;
        // For "%05d" and -42, the body "-42" gets two zeros after the sign: "-0042".
        body.insert(prefix, width - body.size(), '0');
        out += body;
    } else {
        out.append(width - body.size(), ' ');
        out += body;
    }
}

} // namespace

AnsiString wsprintf(std::string_view format, std::initializer_list<FormatArg> args) {
    AnsiString out;
    auto next = args.begin();
    // Hands out the arguments in order, one per conversion; once they run out, every later
    // conversion gets null.
    auto take = [&]() -> const FormatArg* { return next == args.end() ? nullptr : &*next++; };
    std::size_t i = 0;
    while (i < format.size()) {
        const char c = format[i++];
        if (c != '%') {
            out.push_back(c);
            continue;
        }
        Conversion conv;
        for (; i < format.size(); ++i) {
            if (format[i] == '-')
                conv.left = true;
            else if (format[i] == '0')
                conv.zero = true;
            else if (format[i] == '#')
                conv.alternate = true;
            else
                break;
        }
        // Width and precision are capped at 1024, so a long digit string cannot overflow the int
        // or ask pad for a huge fill.
        for (; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
            conv.width = std::min(conv.width * 10 + (format[i] - '0'), 1024);
        if (i < format.size() && format[i] == '.') {
            conv.precision = 0;
            for (++i; i < format.size() && format[i] >= '0' && format[i] <= '9'; ++i)
                conv.precision = std::min(conv.precision * 10 + (format[i] - '0'), 1024);
        }
        // Length modifiers such as the l in "%ld" are accepted and ignored, since every number
        // here is 32 bits.
        while (i < format.size() && (format[i] == 'l' || format[i] == 'h'))
            ++i;
        // A format that ends inside a conversion drops that conversion without output.
        if (i >= format.size())
            break;
        const char type = format[i++];
        switch (type) {
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
            const std::uint32_t value = numberArg(take());
            const bool isSigned = type == 'd' || type == 'i';
            // Only d and i read the bit pattern as signed; 0u - value then gives the magnitude. So
            // -5 (0xFFFFFFFB) prints as "-5", while "%x" of the same argument prints "fffffffb".
            const bool negative = isSigned && static_cast<std::int32_t>(value) < 0;
            AnsiString body = digits(negative ? 0u - value : value,
                                     type == 'x' || type == 'X' ? 16 : 10, type == 'X');
            // Precision sets a minimum digit count before the prefix and sign are added: "%.3d" of
            // 7 gives "007".
            if (conv.precision >= 0 && body.size() < std::size_t(conv.precision))
                body.insert(0, std::size_t(conv.precision) - body.size(), '0');
            if (conv.alternate && (type == 'x' || type == 'X') && value != 0)
                body.insert(0, type == 'x' ? "0x" : "0X");
            if (negative)
                body.insert(body.begin(), '-');
            pad(out, std::move(body), conv, true);
            break;
        }
        case 's': {
            AnsiString text = textArg(take());
            // Precision cuts the text to that many bytes.
            if (conv.precision >= 0 && text.size() > std::size_t(conv.precision))
                text.resize(std::size_t(conv.precision));
            pad(out, std::move(text), conv, false);
            break;
        }
        case 'c': {
            const FormatArg* arg = take();
            const AnsiString text = textArg(arg);
            // A text argument gives its first byte, or a zero byte when it is empty; a number
            // gives its low byte.
            const char ch = arg && std::holds_alternative<AnsiString>(*arg)
                                ? (text.empty() ? '\0' : text[0])
                                : char(numberArg(arg) & 0xFF);
            pad(out, AnsiString(1, ch), conv, false);
            break;
        }
        default:
            out.push_back(type); // "%%" and anything unknown print the character itself
            break;
        }
    }
    return out;
}

AnsiString formatFixed(double value, int decimals) {
    // Decimals are clamped to 0-340 so the buffer below always holds the expansion. Non-finite
    // values print as to_chars writes them, without rounding.
    decimals = std::max(0, std::min(decimals, 340));
    if (!std::isfinite(value)) {
        char buffer[16];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
        return AnsiString(buffer, end);
    }
    // Take the exact decimal expansion well beyond the wanted digits and round
    // it ourselves, half away from zero: a value exactly halfway (0.0625 to
    // three decimals) goes up as the system's printf did, not to even.
    constexpr int kExtra = 40;
    const double magnitude = std::fabs(value);
    // 309 integer digits, the point and 380 decimals at the most.
    char buffer[768];
    // to_chars, unlike printf, ignores the desktop's locale: the point stays a point.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                                   std::chars_format::fixed, decimals + kExtra)
                         .ptr;
    const AnsiString exact(buffer, end);

    // With at least 40 decimals requested, the expansion always has a point and kExtra digits
    // after the kept ones, so the index of the deciding digit is in range.
    const std::size_t dot = exact.find('.');
    AnsiString kept = exact.substr(0, dot) + exact.substr(dot + 1, std::size_t(decimals));
    // The kept digits, with the point removed, are rounded as one integer: a run of trailing nines
    // turns to zeros and the carry moves left. 99.96875 to one decimal keeps "999", sees 6,
    // becomes "1000" and prints "100.0".
    if (exact[dot + 1 + std::size_t(decimals)] >= '5') {
        std::size_t k = kept.size();
        while (k > 0 && kept[k - 1] == '9')
            kept[--k] = '0';
        if (k == 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[k - 1];
    }
    // The sign comes from the value, not from the rounded digits, so -0.0004 to three decimals
    // prints "-0.000".
    AnsiString out = std::signbit(value) ? "-" : "";
    out += kept.substr(0, kept.size() - std::size_t(decimals));
    if (decimals > 0)
        out += '.' + kept.substr(kept.size() - std::size_t(decimals));
    return out;
}

// Only pads, never cuts: 1.5 becomes " 1.500", while 1234.5 stays "1234.500".
AnsiString format6_3f(double value) {
    AnsiString text = formatFixed(value, 3);
    if (text.size() < 6)
        text.insert(0, 6 - text.size(), ' ');
    return text;
}

} // namespace platform
