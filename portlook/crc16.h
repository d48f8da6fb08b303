// Shared by portlook and rtucheck: a change here changes both tools.
//
// CRC-16/MODBUS and Modbus RTU request framing.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace portlook {

// The two halves of the table method of the Modbus serial line guide, as bytes
// stored in 32-bit integers: CrcHiTable[i] is the low byte, CrcLoTable[i] the high
// byte of the reflected 0xA001 register after eight shifts from i.
extern const std::array<std::int32_t, 256> CrcHiTable;
extern const std::array<std::int32_t, 256> CrcLoTable;

// One step of the table method. The register is kept byte-swapped: its high byte
// is the CRC's low byte (the first on the wire), so its four upper-case hex digits
// read in wire order. Start from 0xFFFF.
std::uint16_t UpdateCrc16(std::uint16_t b, std::uint16_t crc);

// The published CRC value (initial 0xFFFF, no final xor): "123456789" -> 0x4B37.
std::uint16_t crc16Modbus(std::span<const std::uint8_t> bytes);

// The message followed by its CRC, low byte first.
std::vector<std::uint8_t> makeRtuFrame(std::span<const std::uint8_t> message);

} // namespace portlook
