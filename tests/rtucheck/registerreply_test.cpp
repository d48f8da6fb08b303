/*
 * Checks how a Modbus register reply is copied into a receive frame, matched to its request by
 * address and function byte, and split into 2- or 4-byte values. The byte count at reply[2] sets
 * how many values there are, and each value is formatted with its sign and a decimal shift.
 */
#include "rtucheck/registerreply.h"

#include <gtest/gtest.h>

#include <vector>

using namespace rtucheck;

namespace {

RxFrame replyOf(std::vector<std::uint8_t> bytes) {
    RxFrame copy;
    // The 0xEE fill marks the bytes that storeReply leaves alone; the last test shows that it
    // writes a zero just past the copied bytes.
    copy.fill(0xEE);
    storeReply(copy, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return copy;
}

std::vector<std::string> shown(const RxFrame& reply, std::uint16_t size, bool isSigned,
                               std::uint32_t decimals) {
    std::vector<std::string> texts;
    // reply[2] is the reply's byte count, and registerValueCount turns it into a number of values
    // of `size` bytes, capped at twenty.
    for (int k = 0; k < registerValueCount(reply[2], size); ++k)
        texts.push_back(registerValueText(registerValue(reply, k, size), size, isSigned, decimals));
    return texts;
}

} // namespace

TEST(RtuRegisterReply, ValuesBySizeSignAndDecimals) {
    const RxFrame reply = replyOf({0x01, 0x03, 0x04, 0xFF, 0xF6, 0x00, 0x64, 0x2B, 0xFE});
    using V = std::vector<std::string>;
    EXPECT_EQ(shown(reply, 2, false, 0), (V{"65526.000", "100.000"}));
    // FF F6 read as signed is 65526 - 65536 = -10.
    EXPECT_EQ(shown(reply, 2, true, 0), (V{"-10.000", "100.000"}));
    // One decimal divides by 10, so -10 becomes -1.000 and 100 becomes 10.000.
    EXPECT_EQ(shown(reply, 2, true, 1), (V{"-1.000", "10.000"}));
    // Two decimals divide by 100: 65526 gives 655.260, and 100 gives 1.000, which is padded on the
    // left to six characters.
    EXPECT_EQ(shown(reply, 2, false, 2), (V{"655.260", " 1.000"}));
    // FF F6 00 64 as one 32-bit value.
    EXPECT_EQ(shown(reply, 4, false, 0), (V{"4294312036.000"}));
    // 0xFFF60064 read as signed 32-bit is 4294312036 - 4294967296 = -655260.
    EXPECT_EQ(shown(reply, 4, true, 0), (V{"-655260.000"}));
}

TEST(RtuRegisterReply, FormattingPadsToSixCharacters) {
    EXPECT_EQ(registerValueText(1, 2, false, 0), " 1.000");
    EXPECT_EQ(registerValueText(12345, 2, false, 2), "123.450");
    EXPECT_EQ(registerValueText(0x8000, 2, true, 0), "-32768.000");
    EXPECT_EQ(registerValueText(0x80000000u, 4, true, 0), "-2147483648.000");
    EXPECT_EQ(registerValueText(0xFFFFFFFFu, 4, false, 0), "4294967295.000");
}

TEST(RtuRegisterReply, ReplyIsMatchedOnAddressAndFunction) {
    TxFrame request{0x01, 0x03, 0x00, 0x00, 0x00, 0x02, 0xC4, 0x0B};
    EXPECT_TRUE(replyMatches(replyOf({0x01, 0x03, 0x04}), request));
    EXPECT_FALSE(replyMatches(replyOf({0x01, 0x83, 0x02, 0xC0, 0xF1}), request));
    EXPECT_FALSE(replyMatches(replyOf({0x02, 0x03, 0x04}), request));
    // A one-byte reply finds the zero byte stored behind it.
    TxFrame zeroFunction{0x01, 0x00};
    // The zero that storeReply writes after the single byte is read as the function byte, so it
    // matches a request whose function is 0x00.
    EXPECT_TRUE(replyMatches(replyOf({0x01}), zeroFunction));
}

TEST(RtuRegisterReply, AtMostTwentyValuesAndTheCopyKeepsOlderBytes) {
    EXPECT_EQ(registerValueCount(255, 2), 20);
    EXPECT_EQ(registerValueCount(255, 4), 20);
    EXPECT_EQ(registerValueCount(8, 4), 2);
    // A single byte holds no 2-byte value, since 1 / 2 rounds down to none. 255 bytes would give
    // 127 values, which is cut to twenty.
    EXPECT_EQ(registerValueCount(1, 2), 0);

    RxFrame copy;
    copy.fill(0xEE);
    std::vector<std::uint8_t> full(100, 0x11);
    storeReply(copy, full.data(), 100);
    EXPECT_EQ(copy[99], 0x11);
    const std::uint8_t shortReply[] = {0x22, 0x22};
    storeReply(copy, shortReply, 2);
    EXPECT_EQ(copy[1], 0x22);
    // The shorter copy is followed by a zero, and the bytes past that zero keep what the longer
    // reply stored.
    EXPECT_EQ(copy[2], 0x00);
    EXPECT_EQ(copy[3], 0x11);
}
