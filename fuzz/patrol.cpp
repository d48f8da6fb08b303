// The patrol console's answer parser on any received bytes: events shown
// raw or in hexadecimal gather as the receive handler gathers them, every
// 36 bytes the cleaned text is tested by its byte sum and decoded into
// labelled values; and the query text from typed unit and group texts.

#include "support.h"

#include "chanpatrol/patrol.h"
#include "portlook/hextext.h"
#include "portlook/replyaccumulator.h"
#include "text/exception.h"
#include "text/numbers.h"

#include <stdexcept>

namespace {

// Matches what hextoten accepts, which is only upper-case digits; an empty text counts as all
// digits.
bool allUpperHex(std::string_view text) {
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

void decode(const std::string& text, std::int32_t decodeType) {
    bool right = false;
    try {
        right = chanpatrol::answerSumRight(text);
    } catch (const std::out_of_range&) {
        // Only texts too short for the two sum digits may throw.
        FUZZ_CHECK(text.size() < 2);
        return;
    }
    if (!allUpperHex(text))
        FUZZ_CHECK(!right);
    const auto bytes = portlook::hexPairsToBytes(text);
    // With whole digit pairs, the digit-position sums must agree with a plain byte sum, mod 256,
    // of every byte but the last.
    if (allUpperHex(text) && text.size() % 2 == 0) {
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < bytes->size(); ++i)
            sum += (*bytes)[i];
        FUZZ_CHECK(right == ((sum & 0xFF) == bytes->back()));
    }
    if (!right)
        return;
    const std::vector<std::int32_t> values = chanpatrol::answerValues(text);
    FUZZ_CHECK(values.size() == (text.size() >= 8 ? (text.size() - 8) / 4 : 0));
    for (std::size_t k = 1; k <= values.size(); ++k) {
        if (text.size() % 2 == 0) {
            const unsigned high = (*bytes)[2 * k + 1];
            // bytes[2k + 1] and bytes[2k + 2] are digits 4k + 3 to 4k + 6. The top bit of the high
            // byte is the sign, so 0x80 0x05 reads as -5.
            const int magnitude = static_cast<int>((high & 0x7F) << 8 | (*bytes)[2 * k + 2]);
            FUZZ_CHECK(values[k - 1] == (high & 0x80 ? -magnitude : magnitude));
        }
        // The label is called only to exercise the table; selectors with no label give nullopt.
        chanpatrol::valueLabel(decodeType, static_cast<std::int32_t>(k));
    }
}

void query(const std::string& unit, const std::string& group) {
    platform::AnsiString text;
    try {
        text = chanpatrol::queryText(unit, group);
    } catch (const platform::ConvertError&) {
        return;
    }
    const std::int32_t u = platform::strToInt(unit);
    // Only units 0-255 with a one-digit decimal group are checked against the expected bytes.
    if (u < 0 || u > 255 || group.size() != 1 || group[0] < '0' || group[0] > '9')
        return;
    const auto bytes = portlook::hexPairsToBytes(text);
    FUZZ_CHECK(text.size() == 12 && bytes);
    const std::uint8_t g = static_cast<std::uint8_t>(group[0] - '0');
    // The sum wraps to its low byte: unit 18 with group 3 gives 0x15F, so the sum is 0x5F.
    const std::uint8_t sum = static_cast<std::uint8_t>(0xAA + u + chanpatrol::kGroupCommand + g);
    FUZZ_CHECK(
        (*bytes == std::vector<std::uint8_t>{0xAA, static_cast<std::uint8_t>(u),
                                             static_cast<std::uint8_t>(0xA0 + g), 0, 0, sum}));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t flags = input.byte();
    const bool hex = !(flags & 1);
    // Bit 0 picks raw or hexadecimal display. Bits 1-3 and 4-5 give group index 0-7 and type index
    // 0-3, so selectors run up to 37, many of them with no label.
    const std::int32_t decodeType = chanpatrol::decodeTypeOf(flags >> 1 & 7, flags >> 4 & 3);
    const std::string unit = input.piece();
    const std::string group = input.piece();
    query(unit, group);
    for (const std::string& typed : {unit, group}) {
        const int value = chanpatrol::hextoten(typed);
        FUZZ_CHECK(value >= -1 && value <= 15);
    }

    portlook::ReplyAccumulator received;
    std::int64_t count = 0;
    while (!input.empty()) {
        const std::string bytes = input.piece();
        const std::string text = fuzz::receivedText(bytes, hex);
        count += static_cast<std::int64_t>(bytes.size());
        received.add(text, static_cast<std::int32_t>(bytes.size()));
        // The total is never reset, so a piece that steps past a multiple of 36 without landing on
        // it carries over. Pieces of 30 and 10, then 32, decode once, at 72.
        if (count % chanpatrol::kAnswerLength == 0) {
            decode(received.clean(), decodeType);
            received.reset();
        }
    }
    return 0;
}
