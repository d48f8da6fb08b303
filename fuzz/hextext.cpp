// Typed hexadecimal text and numbers on any bytes: the send path's digit
// pairs, its plan of chunks with the CRC behind them, and the framework's
// number rules. Both digit readers agree on every byte.

#include "support.h"

#include "portlook/crc16.h"
#include "portlook/hextext.h"
#include "text/exception.h"
#include "text/numbers.h"

#include <cctype>
#include <string>

namespace {

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

void pairs(std::string_view text) {
    std::string bad;
    const auto bytes = portlook::hexPairsToBytes(text, &bad);
    if (!bytes) {
        FUZZ_CHECK(bad.size() == 2);
        const std::size_t at = text.find(bad);
        FUZZ_CHECK(at != std::string_view::npos && (!isHexDigit(bad[0]) || !isHexDigit(bad[1])));
        return;
    }
    FUZZ_CHECK(bytes->size() == text.size() / 2);
    for (std::size_t i = 0; i < bytes->size(); ++i) {
        const std::string pair(text.substr(2 * i, 2));
        FUZZ_CHECK(isHexDigit(pair[0]) && isHexDigit(pair[1]));
        FUZZ_CHECK(std::stoul(pair, nullptr, 16) == (*bytes)[i]);
    }
}

void plan(std::string_view text) {
    const portlook::HexSend send = portlook::planHexSend(text);
    std::string counted;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r')
            continue;
        counted.push_back(c);
        if (isHexDigit(c))
            digits.push_back(c);
    }
    FUZZ_CHECK(send.counted == counted);
    std::string joined;
    for (std::size_t i = 0; i < send.chunks.size(); ++i) {
        FUZZ_CHECK(send.chunks[i].size() == portlook::kChunkSize ||
                   (i + 1 == send.chunks.size() && !send.chunks[i].empty()));
        joined += send.chunks[i];
    }
    FUZZ_CHECK(joined.size() == digits.size() + 4 && joined.compare(0, digits.size(), digits) == 0);
    // The CRC of the complete pairs, its low byte first: with it behind
    // them, the message's CRC is 0.
    const auto bytes = portlook::hexPairsToBytes(joined.substr(0, digits.size() & ~std::size_t{1}) +
                                                 joined.substr(digits.size()));
    FUZZ_CHECK(bytes && portlook::crc16Modbus(*bytes) == 0);
    if (digits.size() == 12)
        FUZZ_CHECK(send.requestParamCount == std::stoul(digits.substr(8, 4), nullptr, 16));
    else
        FUZZ_CHECK(send.requestParamCount == 0);
}

void numbers(std::string_view text) {
    const auto value = platform::tryStrToInt(text);
    try {
        FUZZ_CHECK(platform::strToInt(text) == value);
    } catch (const platform::ConvertError&) {
        FUZZ_CHECK(!value);
    }
    if (value)
        FUZZ_CHECK(platform::tryStrToInt(platform::intToStr(*value)) == value);
    platform::leadingNumber(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each digit's value is its place among the digits of either case.
    constexpr std::string_view lower = "0123456789abcdef";
    constexpr std::string_view upper = "0123456789ABCDEF";
    for (char c : text) {
        std::size_t at = lower.find(c);
        if (at == std::string_view::npos)
            at = upper.find(c);
        FUZZ_CHECK(platform::hexDigitValue(c) ==
                   (at == std::string_view::npos ? -1 : static_cast<int>(at)));
    }
    pairs(text);
    plan(text);
    numbers(text);
    // Each line as it is typed into a box of its own.
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        numbers(text.substr(at, end - at));
        pairs(text.substr(at, end - at));
        at = end + 1;
    }
    return 0;
}
