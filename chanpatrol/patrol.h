#pragma once
// The patrol protocol: a station query for one unit and one group of 16
// channels, written as hexadecimal text, and the fixed 36-byte answer read
// back from the received hexadecimal text, checked by its byte sum and
// decoded into 16 labelled values. Texts are code-page bytes.

#include "text/ansi.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace chanpatrol {

using platform::AnsiString;

// Bytes of one answer: 0xAC, one byte, the count 0x20, 16 values, the sum.
constexpr std::int32_t kAnswerLength = 36;
// The query's command byte is this plus the group number.
constexpr std::uint8_t kGroupCommand = 0xA0;

// The query text for a unit typed in decimal and a group as its box shows it:
// "aa", the unit as two lower-case digits, "a" and the group text unchanged,
// "0000" and the two digits of the byte sum. A unit or group text that is
// not an integer raises platform::ConvertError. Units 0-255 with one-digit
// groups give the 12 digits of the 6 query bytes; outside that a value that
// is no digit is written as its decimal text, so the text is no query.
AnsiString queryText(std::string_view unitText, std::string_view groupText);

// The value 0-15 of the one upper-case hexadecimal digit the text holds once
// blanks and control characters are trimmed from both ends; -1 for any
// other text (lower case, other characters, none or several).
int hextoten(std::string_view text);

// The byte-sum test on a cleaned answer text: the last two digits against
// the sum of the digit pairs before them. A text that is not all upper-case
// hexadecimal digits fails. Throws std::out_of_range for a text too short to
// hold the two sum digits.
bool answerSumRight(std::string_view text);

// The sign-magnitude values of the text: value k (from 1) in positions 4k+3
// to 4k+6 (from 1), for k up to (length - 8) / 4. Only for a text that
// passed answerSumRight.
std::vector<std::int32_t> answerValues(std::string_view text);

// The label of value n (from 1) under the label selector, such as
// "第17数据=" for selector 1; nullopt for a selector that names none.
std::optional<AnsiString> valueLabel(std::int32_t decodeType, std::int32_t n);

// The selector the group and channel-type boxes give.
constexpr std::int32_t decodeTypeOf(int groupIndex, int typeIndex) {
    return groupIndex + 10 * typeIndex;
}

} // namespace chanpatrol
