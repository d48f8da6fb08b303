/*
 * Builds the two CRC-16/MODBUS lookup tables at compile time from the reflected polynomial 0xA001
 * and steps a byte-swapped register through them. crc16Modbus swaps the register back to the CRC
 * value, and makeRtuFrame appends that value low byte first.
 */
#include "portlook/crc16.h"

namespace portlook {

namespace {

constexpr std::uint16_t reflectedStep(std::uint16_t value) {
    for (int bit = 0; bit < 8; ++bit)
        value = (value & 1) ? static_cast<std::uint16_t>((value >> 1) ^ 0xA001) : value >> 1;
    return value;
}

constexpr std::array<std::int32_t, 256> makeTable(bool highHalf) {
    std::array<std::int32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        const std::uint16_t t = reflectedStep(static_cast<std::uint16_t>(i));
        table[i] = highHalf ? (t >> 8) : (t & 0xFF);
    }
    return table;
}

} // namespace

const std::array<std::int32_t, 256> CrcHiTable = makeTable(false);
const std::array<std::int32_t, 256> CrcLoTable = makeTable(true);

std::uint16_t UpdateCrc16(std::uint16_t b, std::uint16_t crc) {
    // The register's high byte holds the CRC's low byte, so it is what combines with the incoming
    // byte.
    const std::size_t i = ((crc >> 8) ^ b) & 0xFF;
    return static_cast<std::uint16_t>(((CrcHiTable[i] ^ (crc & 0xFF)) << 8) | CrcLoTable[i]);
}

std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes) {
    std::uint16_t reg = 0xFFFF;
    for (std::uint8_t b : bytes)
        reg = UpdateCrc16(b, reg);
    // The swap turns the register back into the CRC: "123456789" ends as register 0x374B, returned
    // as 0x4B37, and makeRtuFrame appends 0x37 then 0x4B.
    return static_cast<std::uint16_t>((reg >> 8) | (reg << 8));
}

std::vector<std::uint8_t> makeRtuFrame(std::span<const std::uint8_t> message) {
    std::vector<std::uint8_t> frame(message.begin(), message.end());
    const std::uint16_t crc = crc16Modbus(message);
    frame.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    return frame;
}

} // namespace portlook
