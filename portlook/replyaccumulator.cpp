/*
 * Collects the receive path's rendered text and byte count event by event until a reply decodes.
 * add keeps a byte total and a bounded deque of texts. complete tests the total against the reply
 * length. clean joins, trims and strips the text, then replaces the deque with the result, so a
 * failed decode starts again from that. reset empties everything after a success, and
 * registerValue reads four-digit hexadecimal groups from the cleaned text.
 */
#include "portlook/replyaccumulator.h"

#include "text/numbers.h"

namespace portlook {

void ReplyAccumulator::add(std::string_view text, std::int32_t bytes) {
    // The count grows even for an event with empty text, and it wraps rather than overflowing.
    m_frameByteCount = wrappingAdd(m_frameByteCount, bytes);
    if (text.empty())
        return;
    m_pieces.emplace_back(text);
    m_size += text.size();
    // The newest event always stays whole.
    while (m_size > kTextBound && m_pieces.size() > 1) {
        m_size -= m_pieces.front().size();
        m_pieces.pop_front();
    }
}

bool ReplyAccumulator::complete(std::uint16_t registerCount) const {
    // With 2 registers a reply is 9 bytes, so 18 bytes are complete and 10 are not. A total of 0
    // also counts as complete.
    return m_frameByteCount % replyLength(registerCount) == 0;
}

const std::string& ReplyAccumulator::clean() {
    const std::string all = RxFrameText();
    std::size_t begin = 0;
    std::size_t end = all.size();
    // Bytes 0 to 32 are trimmed at the ends only. Inside the text only space, LF and CR are
    // removed, so a tab in the middle stays.
    while (begin < end && static_cast<unsigned char>(all[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(all[end - 1]) <= 32)
        --end;
    m_cleaned.clear();
    for (std::size_t i = begin; i < end; ++i)
        if (all[i] != ' ' && all[i] != '\n' && all[i] != '\r')
            m_cleaned.push_back(all[i]);
    // A failed decode keeps the cleaned text for the next attempt.
    m_pieces.clear();
    m_size = m_cleaned.size();
    if (!m_cleaned.empty())
        m_pieces.push_back(m_cleaned);
    return m_cleaned;
}

void ReplyAccumulator::reset() {
    m_pieces.clear();
    m_size = 0;
    m_frameByteCount = 0;
    m_cleaned.clear();
}

std::string ReplyAccumulator::RxFrameText() const {
    std::string all;
    all.reserve(m_size);
    for (const std::string& piece : m_pieces)
        all += piece;
    return all;
}

std::optional<std::uint16_t> registerValue(std::string_view replyText, std::uint32_t i) {
    // For i = 1 this is 6, so the digits are characters 6 to 9 counted from 0.
    const std::size_t first = 4 * static_cast<std::size_t>(i) + 2; // from 0
    if (replyText.size() < first + 4)
        return std::nullopt;
    std::uint16_t value = 0;
    for (char c : replyText.substr(first, 4)) {
        const int digit = platform::hexDigitValue(c);
        if (digit < 0)
            return std::nullopt;
        value = static_cast<std::uint16_t>((value << 4) | digit);
    }
    return value;
}

} // namespace portlook
