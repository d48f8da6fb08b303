/*
 * Builds request frames and reads answer frames for the station protocol, closing both with
 * ByteSum. StationAnswer only views a span it does not own, so the bytes it was built on must
 * outlive it.
 */
#include "stationprobe/station.h"

namespace stationprobe {

std::uint8_t ByteSum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (std::uint8_t b : bytes)
        sum += b;
    return static_cast<std::uint8_t>(sum & 0xFF);
}

std::int32_t DecodeValue(std::int32_t high, std::int32_t low) {
    // Masking the shifted high byte with 0x7F00 drops the sign bit. For example, high 0x81 with
    // low 0x02 gives 0x0102 = 258, and the set sign bit makes it -258.
    const std::int32_t magnitude = ((high * 256) & 0x7F00) + (low & 0xFF);
    return (high & 0x80) == 0x80 ? -magnitude : magnitude;
}

StationRequest StationRequest::read(std::uint8_t station) {
    return {station, kReadCommand, 0, 0};
}

StationRequest StationRequest::write(std::uint8_t station, std::uint8_t address,
                                     std::uint16_t value) {
    // A value of 0x1234 goes out as valueHigh 0x12 and valueLow 0x34.
    return {station, static_cast<std::uint8_t>(address | kWriteFlag),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)};
}

std::array<std::uint8_t, 6> StationRequest::bytes() const {
    std::array<std::uint8_t, 6> frame{kStart, station, command, valueHigh, valueLow, 0};
    // The sum covers the start byte through valueLow. For a read of station 1 that is
    // 0xAA+0x01+0xA0 = 0x14B, so the frame ends in 0x4B.
    frame[5] = ByteSum(std::span(frame).first(5));
    return frame;
}

std::uint8_t StationAnswer::computedSum() const {
    // The empty check keeps size() - 1 from wrapping around to a huge length.
    return m_bytes.empty() ? 0 : ByteSum(m_bytes.first(m_bytes.size() - 1));
}

bool StationAnswer::checksumRight() const {
    return !m_bytes.empty() && m_bytes.back() == computedSum();
}

std::vector<std::int32_t> StationAnswer::values() const {
    std::vector<std::int32_t> result;
    // An odd count drops its last data byte: a count of 0x21 still yields 16 values.
    const std::size_t count = dataCount() / 2;
    result.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        result.push_back(DecodeValue(at(3 + 2 * k), at(4 + 2 * k)));
    return result;
}

} // namespace stationprobe
