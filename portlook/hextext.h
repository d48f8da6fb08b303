// Shared by portlook and chanpatrol: a change here changes both windows.
//
// Hexadecimal text of the send path: which characters count, how the text is
// cut into chunks and how digit pairs become bytes. Texts are code-page bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace portlook {

// Blanks, LF and CR removed wherever they stand.
std::string withoutBlanks(std::string_view text);

// The bytes that are 0-9, a-f or A-F, in order and case; every byte is looked
// at on its own, so a double-byte character's trail byte can count.
std::string hexDigitsOf(std::string_view text);

// A 12-digit request's register count (digits 9 to 12); 0 for any other length.
std::uint16_t requestParamCountOf(std::string_view digits);

// The digits followed by the four upper-case digits of the CRC register over
// their complete pairs (a lone last digit is left out of the CRC).
std::string withCrcDigits(std::string_view digits);

// Consecutive pieces of at most `size` bytes; none for an empty text.
std::vector<std::string> chunksOf(std::string_view text, std::size_t size);

// Digit pairs to bytes; a lone last digit is ignored. nullopt (and the first
// pair that is not hexadecimal in badPair) when a pair does not convert.
std::optional<std::vector<std::uint8_t>> hexPairsToBytes(std::string_view text,
                                                         std::string* badPair = nullptr);

// Everything a hexadecimal send decides before it writes.
struct HexSend {
    std::string counted;             // the text without blanks: what TxCount adds
    std::uint16_t requestParamCount; // see requestParamCountOf
    std::vector<std::string> chunks; // 16-digit pieces of the digits and CRC
};
HexSend planHexSend(std::string_view text);

constexpr std::size_t kChunkSize = 16;

} // namespace portlook
