// Shared by portlook and chanpatrol: a change here changes both windows.
//
// The reply accumulator of the receive path (RxFrameText, FrameByteCount) and
// the register values of a Read Holding Registers reply text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace portlook {

// 2N + 5 bytes for N registers: at least 5, so never a division by zero.
constexpr std::int32_t replyLength(std::uint16_t registerCount) {
    return 2 * static_cast<std::int32_t>(registerCount) + 5;
}

// The longest reply (65535 registers) rendered in hexadecimal, three
// characters a byte.
constexpr std::size_t kLongestReplyText = 3 * static_cast<std::size_t>(replyLength(65535));

class ReplyAccumulator {
public:
    // Text that never decodes must not grow without end: beyond this many
    // bytes the oldest events' text is dropped. The byte count stays exact.
    static constexpr std::size_t kTextBound = 4 * kLongestReplyText;

    // One event: its rendered text and its byte count.
    void add(std::string_view text, std::int32_t bytes);

    // At the end of an event: whether the bytes since the last decode fill
    // whole replies of registerCount registers.
    bool complete(std::uint16_t registerCount) const;

    // Trims blanks and control characters at both ends, removes every blank,
    // LF and CR, keeps the cleaned text and returns it.
    const std::string& clean();

    // A completed decode empties the accumulator.
    void reset();

    std::int32_t FrameByteCount() const { return m_frameByteCount; }
    std::string RxFrameText() const;
    std::size_t textSize() const { return m_size; }

private:
    std::deque<std::string> m_pieces; // one per event, oldest first
    std::size_t m_size = 0;
    std::int32_t m_frameByteCount = 0;
    std::string m_cleaned;
};

// Register value i (from 1) of a reply text: characters 4i + 3 to 4i + 6 as
// one hexadecimal number; nullopt when they are missing or not hexadecimal.
std::optional<std::uint16_t> registerValue(std::string_view replyText, std::uint32_t i);

// Adds 1..n to a signed 32-bit counter the way the original machine did:
// two's complement wrap instead of undefined behaviour.
constexpr std::int32_t wrappingAdd(std::int32_t a, std::int64_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}

} // namespace portlook
