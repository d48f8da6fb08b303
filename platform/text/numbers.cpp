/*
 * Parses and prints the integers the tools exchange as ANSI text. tryStrToInt accepts a whole text
 * as decimal or hexadecimal and reports failure as an empty optional, which strToInt turns into a
 * ConvertError. leadingNumber instead reads whatever number starts a text and never fails.
 * hexDigitValue serves the hex parser, while hexBytes and intToStr go the other way, from values
 * to text.
 */
#include "text/numbers.h"

#include "text/exception.h"

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// At most eight digits are allowed, so the value fits in 32 bits; the bits are then read as
// signed, so "FFFFFFFF" gives -1.
std::optional<std::int32_t> hexNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int d = hexDigitValue(c);
        if (d < 0)
            return std::nullopt;
        value = value << 4 | std::uint32_t(d);
    }
    return static_cast<std::int32_t>(value);
}

} // namespace

std::optional<std::int32_t> tryStrToInt(std::string_view text) {
    std::size_t i = 0;
    // Only blanks are skipped before the number; a tab, or a blank after it, makes the text
    // invalid.
    while (i < text.size() && text[i] == ' ')
        ++i;
    text.remove_prefix(i);
    if (text.empty())
        return std::nullopt;
    // A hex prefix takes no sign: "-$10" loses its sign below and then fails on '$' in the digit
    // loop.
    if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
        return hexNumber(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return hexNumber(text.substr(2));

    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
        // The running value may reach one past INT32_MAX so that "-2147483648" parses; the check
        // after negation then rejects "2147483648".
        if (value > std::int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t strToInt(std::string_view text) {
    if (const auto value = tryStrToInt(text))
        return *value;
    AnsiString message = "'";
    message.append(text);
    // The message keeps the caller's bytes as given and adds the suffix in code page 936, whatever
    // the default code page is.
    message += ansi("' 不是一个有效的整形值", CodePage::Cp936);
    throw ConvertError(std::move(message));
}

std::int32_t leadingNumber(std::string_view text) {
    // Only the first 299 bytes are read, and digits beyond them are ignored. A text with no digits
    // gives 0.
    text = text.substr(0, 299);
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    // Unsigned arithmetic: an out-of-range text wraps instead of overflowing.
    std::uint32_t value = 0;
    // Values wrap modulo 2^32: "4294967297" gives 1, and "-1" gives 0xFFFFFFFF, which reads back
    // as -1.
    for (; i < text.size() && isDigit(text[i]); ++i)
        value = value * 10u + std::uint32_t(text[i] - '0');
    if (negative)
        value = 0u - value;
    return static_cast<std::int32_t>(value);
}

// Returns -1 for anything that is not a hex digit; hexNumber relies on that to reject the text.
int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

AnsiString hexBytes(std::string_view bytes, std::string_view separator) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Each byte takes two digits and a separator, the last byte included, so the size is exact:
    // "\x01\xAB" with " " gives "01 AB ".
    AnsiString text(bytes.size() * (2 + separator.size()), '\0');
    char* out = text.data();
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        *out++ = kDigits[b >> 4];
        *out++ = kDigits[b & 0xF];
        out = std::copy(separator.begin(), separator.end(), out);
    }
    return text;
}

AnsiString intToStr(std::int64_t value) {
    // 24 bytes hold any 64-bit value, which needs at most 19 digits and a sign.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return AnsiString(buffer, result.ptr);
}

} // namespace platform
