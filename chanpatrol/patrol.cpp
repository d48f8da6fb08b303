/*
 * Writes the query text for one unit and group and reads an answer's hexadecimal text back, one
 * 1-based digit position at a time through hextoten. Callers test a text with answerSumRight
 * before answerValues decodes it, then label each value with valueLabel.
 */
#include "chanpatrol/patrol.h"

#include "stationprobe/station.h"

#include "text/numbers.h"

#include <stdexcept>

namespace chanpatrol {

using platform::ansi;

namespace {

// One lower-case digit for 0-15; anything else (only a unit outside 0-255
// gives one) as its decimal text, minus sign included.
AnsiString digit(std::int32_t x) {
    if (x >= 0 && x <= 15)
        return AnsiString(1, "0123456789abcdef"[x]);
    return platform::intToStr(x);
}

bool isTrimmed(char c) {
    // The byte is compared as unsigned, so bytes from 0x80 up are not trimmed and make the text
    // fail.
    return static_cast<unsigned char>(c) <= ' ';
}

// Positions count from 1, as the answer layout does.
int digitAt(std::string_view text, std::size_t position) {
    return hextoten(text.substr(position - 1, 1));
}

} // namespace

AnsiString queryText(std::string_view unitText, std::string_view groupText) {
    const std::int32_t unit = platform::strToInt(unitText);
    const std::int32_t hi = unit / 16;
    const std::int32_t lo = unit % 16;
    const std::int32_t group = platform::strToInt(groupText);
    // 0xAA + 0xA0 = 256 + 4 * 16 + 10: the 10 goes into the low digit of the
    // sum, its carry and the 4 into the high one, and the 256 drops out.
    const std::int64_t s = std::int64_t{lo} + group + 10;
    // Unit 18 (hi 1, lo 2) with group 3 gives s = 15, so sumLo = 15 and sumHi = (0 + 1 + 4) % 16 =
    // 5, and the text is "aa12a300005f"; 0xAA + 0x12 + 0xA3 = 0x15F.
    const auto sumLo = static_cast<std::int32_t>(s % 16);
    const auto sumHi = static_cast<std::int32_t>((s / 16 + hi + 4) % 16);
    return "aa" + digit(hi) + digit(lo) + "a" + AnsiString(groupText) + "0000" + digit(sumHi) +
           digit(sumLo);
}

int hextoten(std::string_view text) {
    while (!text.empty() && isTrimmed(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isTrimmed(text.back()))
        text.remove_suffix(1);
    if (text.size() != 1)
        return -1;
    const char c = text.front();
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool answerSumRight(std::string_view text) {
    const std::size_t length = text.size();
    // length - 2 below is unsigned and would wrap.
    if (length < 2)
        throw std::out_of_range("answer text has no sum digits");
    std::int32_t high = 0; // digits at odd positions
    std::int32_t low = 0;  // digits at even positions
    for (std::size_t position = 1; position <= length; ++position) {
        const int d = digitAt(text, position);
        if (d < 0)
            return false;
        // The two sum digits are tested as digits above but kept out of the pair sums.
        if (position > length - 2)
            continue;
        (position % 2 == 1 ? high : low) += d;
    }
    // Odd positions are the high digits of bytes, so the carry from the low sum joins them.
    // "AA12A35F" gives high 21 and low 15, so the sum digits must be 5 and F.
    const std::int32_t sumLow = low % 16;
    const std::int32_t sumHigh = (low / 16 + high) % 16;
    return digitAt(text, length - 1) == sumHigh && digitAt(text, length) == sumLow;
}

std::vector<std::int32_t> answerValues(std::string_view text) {
    std::vector<std::int32_t> values;
    // The count is signed, so a text under 8 digits gives no values. A 36-byte answer's 72 digits
    // give 16 values, the first at digit 7, after three header bytes.
    const auto count = (static_cast<std::int64_t>(text.size()) - 8) / 4;
    for (std::int64_t k = 1; k <= count; ++k) {
        const auto at = static_cast<std::size_t>(4 * k + 3);
        const int d1 = digitAt(text, at);
        const int d2 = digitAt(text, at + 1);
        const int d3 = digitAt(text, at + 2);
        const int d4 = digitAt(text, at + 3);
        values.push_back(stationprobe::DecodeValue(d1 * 16 + d2, d3 * 16 + d4));
    }
    return values;
}

std::optional<AnsiString> valueLabel(std::int32_t decodeType, std::int32_t n) {
    struct Labels {
        std::int32_t decodeType;
        std::int32_t offset;
        bool status;
    };
    static constexpr Labels kLabels[] = {
        {0, 0, false},   {1, 16, false},  {2, 0, true},  {3, 16, true},  {10, 0, false},
        {11, 16, false}, {12, 32, false}, {13, 0, true}, {14, 16, true}, {15, 32, true},
    };
    // Selector 12 with n = 5 gives "第37数据="; a selector outside the table, such as 4, gives
    // nullopt.
    for (const Labels& l : kLabels)
        if (l.decodeType == decodeType)
            return ansi("第") + platform::intToStr(std::int64_t{n} + l.offset) +
                   ansi(l.status ? "状态字=" : "数据=");
    return std::nullopt;
}

} // namespace chanpatrol
