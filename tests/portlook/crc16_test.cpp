/*
 * Tests portlook's CRC-16 in its Modbus form: the whole-buffer function, its two 256-entry lookup
 * tables, the per-byte update on a running register, and makeRtuFrame, which appends the checksum
 * to a message. Expected values are given as literal bytes, as they appear on the wire.
 */
#include "portlook/crc16.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    // Copies the characters as raw bytes, with no terminator, so "123456789" is exactly 9 bytes.
    return {text.begin(), text.end()};
}

TEST(Crc16Modbus, GivesThePublishedCheckValueAndFFFFForNothing) {
    EXPECT_EQ(portlook::crc16Modbus(bytesOf("123456789")), 0x4B37);
    // An empty input returns the starting register untouched, 0xFFFF.
    EXPECT_EQ(portlook::crc16Modbus({}), 0xFFFF);
}

TEST(Crc16Modbus, TablesMatchThePublishedHalves) {
    // Spot-checks the first four entries and the last entry of each table; a misplaced table shows
    // up at once.
    const std::int32_t hi[] = {0x00, 0xC1, 0x81, 0x40};
    const std::int32_t lo[] = {0x00, 0xC0, 0xC1, 0x01};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(portlook::CrcHiTable[i], hi[i]) << i;
        EXPECT_EQ(portlook::CrcLoTable[i], lo[i]) << i;
    }
    EXPECT_EQ(portlook::CrcHiTable[255], 0x40);
    EXPECT_EQ(portlook::CrcLoTable[255], 0x40);
}

TEST(Crc16Modbus, RegisterReadsInWireOrder) {
    // 01 03 00 00 00 01 ends 84 0A on the wire; the register holds 0x840A.
    std::uint16_t reg = 0xFFFF;
    for (std::uint16_t b : {0x01, 0x03, 0x00, 0x00, 0x00, 0x01})
        reg = portlook::UpdateCrc16(b, reg);
    EXPECT_EQ(reg, 0x840A);
}

TEST(RtuFrame, AppendsTheCrcLowByteFirst) {
    struct Case {
        std::vector<std::uint8_t> message;
        std::vector<std::uint8_t> frame;
    };
    const Case cases[] = {
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}},
        {{0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}},
        {{0x01, 0x06, 0x00, 0x01, 0x00, 0x03}, {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}},
        {{0x01, 0x03, 0x00, 0x00, 0x00}, {0x01, 0x03, 0x00, 0x00, 0x00, 0x19, 0x84}},
        {{}, {0xFF, 0xFF}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(portlook::makeRtuFrame(c.message), c.frame);
}

} // namespace
