/*
 * Checks the CRC-16 routine and buildFrame. buildFrame reads a command string two characters at a
 * time into the bytes of a TxFrame and keeps at most eighteen of them. It then puts the CRC after
 * them, low byte first, and returns the length together with the CRC as hex text.
 */
#include "rtucheck/requestframe.h"
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace rtucheck;

namespace {

// Only the first `length` bytes are the command; the two CRC bytes come after them.
std::vector<std::uint8_t> commandBytes(const TxFrame& frame, std::uint16_t length) {
    return {frame.begin(), frame.begin() + length};
}

} // namespace

TEST(RtuRequestFrame, CrcMatchesThePublishedCheckValue) {
    const std::string digits = "123456789";
    EXPECT_EQ(ComputeCrc16(reinterpret_cast<const std::uint8_t*>(digits.data()), 9), 0x4B37);
    // A zero or negative length returns the starting value 0xFFFF.
    EXPECT_EQ(ComputeCrc16(nullptr, 0), 0xFFFF);
    EXPECT_EQ(ComputeCrc16(reinterpret_cast<const std::uint8_t*>(digits.data()), -5), 0xFFFF);
}

struct FrameCase {
    const char* command;
    std::vector<std::uint8_t> bytes;
    const char* crc;
};

TEST(RtuRequestFrame, CommandTextIsReadPairByPair) {
    const std::vector<FrameCase> cases = {
        {"010300000001", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01}, "840A"},
        {"01030000000A", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A}, "C5CD"},
        {"0a0b", {0x0A, 0x0B}, nullptr},
        // Blanks are no separators: "01", " 0", "3 " give 01 00 03.
        {"01 03 ", {0x01, 0x00, 0x03}, nullptr},
        // A pair without a digit repeats the byte before it.
        {"01GG03", {0x01, 0x01, 0x03}, nullptr},
        {"05  0x0X- +x", {0x05, 0x05, 0x05, 0x05, 0x05, 0x05}, nullptr},
        // ... and before any digit there is nothing to repeat.
        {"GG01", {0x00, 0x01}, nullptr},
        // A sign is read; a minus negates modulo 2^32.
        {"-1+F", {0xFF, 0x0F}, nullptr},
        {" A1 ", {0x0A, 0x01}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        TxFrame frame{};
        const BuiltFrame built = buildFrame(c.command, frame);
        ASSERT_EQ(built.length, c.bytes.size());
        EXPECT_EQ(commandBytes(frame, built.length), c.bytes);
        const int crc = ComputeCrc16(frame.data(), built.length);
        // The CRC is stored low byte first. For 01 03 00 00 00 01 the crcText "840A" means 0x84
        // comes first and 0x0A second, so crc is 0x0A84.
        EXPECT_EQ(frame[built.length], crc & 0xFF);
        EXPECT_EQ(frame[built.length + 1], crc >> 8);
        EXPECT_EQ(built.crcText, platform::hexBytes(frame.data() + built.length, 2));
        if (c.crc) {
            EXPECT_EQ(built.crcText, c.crc);
        }
    }
}

TEST(RtuRequestFrame, OnlyTheFirstEighteenPairsGoIntoTheFrame) {
    std::string command;
    // Each i from 0 to 24 adds one two-digit hex pair ("00" up to "18"), which makes fifty
    // characters and 25 pairs.
    for (int i = 0; i < 25; ++i)
        command += platform::hexBytes(reinterpret_cast<const std::uint8_t*>(&i), 1);
    TxFrame frame{};
    const BuiltFrame built = buildFrame(command, frame);
    ASSERT_EQ(built.length, 18);
    // Pairs past the eighteenth are dropped, so the frame holds bytes 0 to 17 and then the CRC of
    // exactly those.
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(frame[i], i);
    const int crc = ComputeCrc16(frame.data(), 18);
    EXPECT_EQ(frame[18], crc & 0xFF);
    EXPECT_EQ(frame[19], crc >> 8);

    TxFrame shorter{};
    // The first 36 characters are exactly the first eighteen pairs, so they must build the same
    // frame, CRC included.
    buildFrame(command.substr(0, 36), shorter);
    EXPECT_EQ(shorter, frame);
}
