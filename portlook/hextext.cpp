/*
 * Turns typed hex text into what is sent: planHexSend drops blanks and line breaks, keeps the hex
 * digits, appends their CRC as digits and cuts the result into chunks. hexPairsToBytes then turns
 * each chunk's digit pairs into bytes.
 */
#include "portlook/hextext.h"

#include "portlook/crc16.h"
#include "text/numbers.h"

namespace portlook {

using platform::hexDigitValue;

std::string withoutBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ' && c != '\n' && c != '\r')
            out.push_back(c);
    return out;
}

std::string hexDigitsOf(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (hexDigitValue(c) >= 0)
            out.push_back(c);
    return out;
}

std::uint16_t requestParamCountOf(std::string_view digits) {
    // Only a 12-digit text counts; digits 8 to 11 are read as one big-endian number, so
    // "010300000002" gives 2.
    if (digits.size() != 12)
        return 0;
    std::uint16_t n = 0;
    for (char c : digits.substr(8, 4))
        n = static_cast<std::uint16_t>((n << 4) | hexDigitValue(c));
    return n;
}

std::string withCrcDigits(std::string_view digits) {
    std::uint16_t crc = 0xFFFF;
    // An odd last digit takes no part in the CRC but stays in the returned digits: for "0103A"
    // only 01 and 03 are summed.
    for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
        crc = UpdateCrc16(static_cast<std::uint16_t>(hexDigitValue(digits[i]) * 16 +
                                                     hexDigitValue(digits[i + 1])),
                          crc);
    // The register's high byte, the CRC's low byte, comes first, which is the order the bytes go
    // on the wire.
    const char crcBytes[] = {static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)};
    return std::string(digits) + platform::hexBytes({crcBytes, 2});
}

std::vector<std::string> chunksOf(std::string_view text, std::size_t size) {
    std::vector<std::string> chunks;
    for (std::size_t at = 0; at < text.size(); at += size)
        chunks.emplace_back(text.substr(at, size));
    return chunks;
}

std::optional<std::vector<std::uint8_t>> hexPairsToBytes(std::string_view text,
                                                         std::string* badPair) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    // An odd last character is left out of the bytes without any error.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int hi = hexDigitValue(text[i]);
        const int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) {
            if (badPair)
                *badPair = std::string(text.substr(i, 2));
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>(hi * 16 + lo));
    }
    return bytes;
}

HexSend planHexSend(std::string_view text) {
    HexSend plan;
    // `counted` keeps every character other than blanks and line breaks, non-hex ones included;
    // the CRC is taken over the hex digits alone.
    plan.counted = withoutBlanks(text);
    const std::string digits = hexDigitsOf(plan.counted);
    plan.requestParamCount = requestParamCountOf(digits);
    plan.chunks = chunksOf(withCrcDigits(digits), kChunkSize);
    return plan;
}

} // namespace portlook
