#pragma once
// The station protocol: 6-byte requests that start with 0xAA, answers that
// start with 0xAC, both closed by a plain byte sum; values travel as 16-bit
// sign-magnitude numbers, high byte first.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace stationprobe {

// Sum of the bytes modulo 256: no seed, no complement, no carry folding.
std::uint8_t ByteSum(std::span<const std::uint8_t> bytes);

// The value of the two bytes of a sign-magnitude number (each taken 0..255):
// bit 15 is the sign, bits 14..0 the magnitude; 80 00 reads as 0.
std::int32_t DecodeValue(std::int32_t high, std::int32_t low);

struct SignMagnitudeValue {
    std::uint8_t high = 0;
    std::uint8_t low = 0;

    std::int32_t value() const { return DecodeValue(high, low); }
};

struct StationRequest {
    static constexpr std::uint8_t kStart = 0xAA;
    // Reads the station's parameters.
    static constexpr std::uint8_t kReadCommand = 0xA0;
    // OR-ed into a parameter address, it writes that parameter.
    static constexpr std::uint8_t kWriteFlag = 0x20;

    std::uint8_t station = 0;
    std::uint8_t command = 0;
    std::uint8_t valueHigh = 0;
    std::uint8_t valueLow = 0;

    static StationRequest read(std::uint8_t station);
    // The value goes out as its low 16 bits, two's complement, high byte first.
    static StationRequest write(std::uint8_t station, std::uint8_t address, std::uint16_t value);

    // The six bytes on the wire, the byte sum of the first five last.
    std::array<std::uint8_t, 6> bytes() const;
};

// A view of the bytes of one answer: 0xAC, one byte not interpreted, the data
// count n, n data bytes, the byte sum of everything before it. The answer is
// whatever one read delivered; its length only chooses an error text.
class StationAnswer {
public:
    static constexpr std::uint8_t kStart = 0xAC;
    static constexpr std::size_t kMaxSize = 256;

    explicit StationAnswer(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    bool empty() const { return m_bytes.empty(); }
    // Byte i, or 0 at or past the end.
    std::uint8_t at(std::size_t i) const { return i < m_bytes.size() ? m_bytes[i] : 0; }

    bool startsRight() const { return at(0) == kStart; }
    // The byte sum of all bytes but the last (0 for one byte or none).
    std::uint8_t computedSum() const;
    bool checksumRight() const;
    // The length is what the data count announces (n + 4).
    bool lengthFits() const { return m_bytes.size() == std::size_t{at(2)} + 4; }
    std::uint8_t dataCount() const { return at(2); }
    // n / 2 values from the data count; positions past the end read as 0,
    // so a short answer still gives every announced value.
    std::vector<std::int32_t> values() const;

private:
    std::span<const std::uint8_t> m_bytes;
};

} // namespace stationprobe
