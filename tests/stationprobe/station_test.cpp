/*
 * Pins the station frame format. The byte sum has no seed. Values are 16-bit sign-magnitude, with
 * the top bit as the sign. A request is six bytes: start, station, command, two value bytes and
 * the sum. An answer is checked for its start byte, its sum and its length, and its values are
 * decoded from the fourth byte on.
 */
#include "stationprobe/station.h"

#include <gtest/gtest.h>

#include <vector>

using namespace stationprobe;

TEST(StationFrames, ByteSumAddsBytesModulo256WithoutSeed) {
    const std::vector<std::uint8_t> read{0xAA, 0x01, 0xA0, 0x00, 0x00};
    const std::vector<std::uint8_t> write{0xAA, 0x01, 0x25, 0x01, 0x2C};
    // 0xAA+0x01+0xA0 is 0x14B, which keeps 0x4B. The write frame adds up to 0xFD with no carry.
    EXPECT_EQ(ByteSum(read), 0x4B);
    EXPECT_EQ(ByteSum(write), 0xFD);
    EXPECT_EQ(ByteSum({}), 0);
}

TEST(StationFrames, SignMagnitudeValuesDecode) {
    struct Case {
        std::uint8_t high, low;
        std::int32_t value;
    };
    // 0xFF 0xFF sets the sign bit with magnitude 0x7FFF, giving -32767. 0x80 0x00 is a negative
    // zero and decodes to 0.
    const Case cases[] = {{0x7F, 0xFF, 32767}, {0xFF, 0xFF, -32767}, {0x80, 0x01, -1},
                          {0x21, 0x2E, 8494},  {0xA7, 0x10, -10000}, {0xB2, 0xCF, -13007},
                          {0x00, 0xAF, 175},   {0x10, 0x00, 4096},   {0x80, 0x00, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeValue(c.high, c.low), c.value) << int(c.high) << " " << int(c.low);
        EXPECT_EQ((SignMagnitudeValue{c.high, c.low}.value()), c.value);
    }
}

TEST(StationFrames, RequestsCarryCommandValueAndSum) {
    using Frame = std::array<std::uint8_t, 6>;
    EXPECT_EQ(StationRequest::read(1).bytes(), (Frame{0xAA, 0x01, 0xA0, 0x00, 0x00, 0x4B}));
    // Command 0x25 is address 5 with 0x20 set, and 300 is sent as 0x01 0x2C.
    EXPECT_EQ(StationRequest::write(1, 5, 300).bytes(),
              (Frame{0xAA, 0x01, 0x25, 0x01, 0x2C, 0xFD}));
    // The write value goes out as raw 16-bit bytes, not sign-magnitude: -5 becomes 0xFF 0xFB, and
    // the sum 0x2CA keeps 0xCA.
    EXPECT_EQ(StationRequest::write(1, 5, static_cast<std::uint16_t>(-5)).bytes(),
              (Frame{0xAA, 0x01, 0x25, 0xFF, 0xFB, 0xCA}));
}

TEST(StationFrames, ExampleAnswerOf36BytesIsGoodWithSixteenValues) {
    // Layout: start 0xAC, station 1, byte count 0x20 (16 values of two bytes each), then the sum.
    // That makes 3 + 32 + 1 = 36 bytes.
    const std::vector<std::uint8_t> bytes{0xAC, 0x01, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x2E,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xB2, 0xCF, 0x11, 0x89, 0x00,
                                          0xAF, 0xA7, 0x10, 0xA7, 0x10, 0xCA, 0x08, 0xFF, 0xFF,
                                          0xFF, 0xFF, 0xFF, 0xFF, 0xA7, 0xA7, 0x10, 0x00, 0x76};
    const StationAnswer answer(bytes);
    EXPECT_TRUE(answer.startsRight());
    EXPECT_TRUE(answer.checksumRight());
    EXPECT_TRUE(answer.lengthFits());
    EXPECT_EQ(answer.values(), (std::vector<std::int32_t>{-32767, -32767, 8494, -32767, -32767,
                                                          -13007, 4489, 175, -10000, -10000, -18952,
                                                          -32767, -32767, -32767, -10151, 4096}));
}

TEST(StationFrames, ShortAnswersReadMissingPositionsAsZero) {
    // The count byte claims four data bytes, but only three remain. The last byte is taken as the
    // sum (0xB2), while computedSum adds the first five bytes, 0xAC+0x01+0x04+0x00+0x05 = 0xB6.
    // For values, 0xB2 becomes a high byte whose missing low byte reads as 0: 0xB200 is -12800.
    const std::vector<std::uint8_t> shortAnswer{0xAC, 0x01, 0x04, 0x00, 0x05, 0xB2};
    const StationAnswer answer(shortAnswer);
    EXPECT_FALSE(answer.checksumRight());
    EXPECT_EQ(answer.computedSum(), 0xB6);
    EXPECT_FALSE(answer.lengthFits());
    EXPECT_EQ(answer.values(), (std::vector<std::int32_t>{5, -12800}));

    const std::vector<std::uint8_t> single{0xAC};
    // With only the start byte present, nothing is added, so the sum is 0 and no value position
    // exists.
    EXPECT_EQ(StationAnswer(single).computedSum(), 0);
    EXPECT_FALSE(StationAnswer(single).checksumRight());
    EXPECT_TRUE(StationAnswer(single).values().empty());
    EXPECT_FALSE(StationAnswer({}).checksumRight());
}
