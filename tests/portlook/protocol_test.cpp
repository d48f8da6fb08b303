/*
 * Tests how a send area is planned as hex digit blocks with a CRC, and how replies are gathered
 * and read back. `planHexSend` yields digit chunks, a register count and the counted characters,
 * and `hexPairsToBytes` and `hexDigitsOf` convert text both ways. `ReplyAccumulator` collects the
 * text and byte counts of receive events and decides when a reply is complete. Its cleaned text is
 * then read by `registerValue`.
 */
#include "portlook/hextext.h"
#include "portlook/replyaccumulator.h"

#include <gtest/gtest.h>

namespace {

using portlook::planHexSend;

// Joins the chunks so a plan can be compared with the whole digit string, however it was split
// into blocks.
std::string joined(const std::vector<std::string>& chunks) {
    std::string all;
    for (const auto& c : chunks)
        all += c;
    return all;
}

TEST(HexSend, DigitsCrcCountAndRegisterCount) {
    struct Case {
        const char* area;
        const char* digits; // what reaches SendHex, CRC included
        std::uint16_t requestParamCount;
        std::size_t counted;
    };
    // Commas count as characters (17 against 12) but give the same digits as spaces. An empty area
    // sends only the CRC with nothing counted.
    const Case cases[] = {
        {"01 03 00 00 00 01", "010300000001840A", 1, 12},
        {"01 03 00 00 00 0A", "01030000000AC5CD", 10, 12},
        {"01 06 00 01 00 03", "010600010003980B", 3, 12},
        {"01,03,00,00,00,01", "010300000001840A", 1, 17},
        {"01 03 00 00 00 0a", "01030000000aC5CD", 10, 12},
        {"", "FFFF", 0, 0},
        {"01 03 00 00 00 0", "010300000001984", 0, 11},
        {"01 03\r\n00 00\r\n00 01\r", "010300000001840A", 1, 12},
    };
    for (const Case& c : cases) {
        const auto plan = planHexSend(c.area);
        EXPECT_EQ(joined(plan.chunks), c.digits) << c.area;
        EXPECT_EQ(plan.requestParamCount, c.requestParamCount) << c.area;
        EXPECT_EQ(plan.counted.size(), c.counted) << c.area;
    }
}

// Eleven digits plus the CRC make fifteen. Paired, they give seven bytes, and the last unpaired
// digit goes.
TEST(HexSend, OddDigitsPairOnePlaceLateAndTheLastDigitIsDropped) {
    const auto plan = planHexSend("01 03 00 00 00 0");
    const auto bytes = portlook::hexPairsToBytes(joined(plan.chunks));
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, (std::vector<std::uint8_t>{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x98}));
}

// 46 digits are 23 bytes. With the two CRC bytes, 25 go out, as 8+8+8+1.
TEST(HexSend, TwentyThreeBytesGoOutInBlocksOfEightEightEightOne) {
    const auto plan = planHexSend(std::string(46, '7'));
    ASSERT_EQ(plan.chunks.size(), 4u);
    std::vector<std::size_t> blockSizes;
    for (const auto& chunk : plan.chunks)
        blockSizes.push_back(portlook::hexPairsToBytes(chunk)->size());
    EXPECT_EQ(blockSizes, (std::vector<std::size_t>{8, 8, 8, 1}));
}

TEST(HexSend, EveryByteIsTestedOnItsOwn) {
    // "中" in code page 936 is D6 D0: neither byte is a digit. "獍" is AB 46: its
    // trail byte is the letter F.
    EXPECT_EQ(portlook::hexDigitsOf("\xD6\xD0"
                                    "1g2"),
              "12");
    EXPECT_EQ(portlook::hexDigitsOf("\xAB\x46"), "F");
}

TEST(HexSend, APairThatIsNotHexadecimalConvertsNothing) {
    std::string bad;
    EXPECT_FALSE(portlook::hexPairsToBytes("0102zz03", &bad));
    EXPECT_EQ(bad, "zz");
    // A single digit has no pair and converts to an empty vector, not to a failure.
    EXPECT_EQ(portlook::hexPairsToBytes("A"), std::vector<std::uint8_t>{});
}

TEST(TextChunks, FortyCharactersAreSixteenSixteenEight) {
    // 40 characters in chunks of 16 give 16, 16 and 8. Empty input gives no chunks.
    const auto chunks = portlook::chunksOf(std::string(40, 'x'), 16);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].size(), 8u);
    EXPECT_TRUE(portlook::chunksOf("", 16).empty());
}

TEST(ReplyAccumulator, DecodesOnlyAtTheEndOfAnEventOnAMultiple) {
    portlook::ReplyAccumulator acc;
    acc.add("01 03 04 12 ", 4);
    // Two registers make a 9-byte reply (five plus two per register). Four bytes are not yet
    // complete; the second event brings the count to 9.
    EXPECT_FALSE(acc.complete(2));
    acc.add("34 FF FE 7E F5 ", 5);
    ASSERT_TRUE(acc.complete(2));
    const std::string text = acc.clean();
    EXPECT_EQ(text, "0103041234FFFE7EF5");
    // Register 1 is the four digits after the six-digit header, 1234. Register 2 is FFFE, or
    // 65534.
    EXPECT_EQ(portlook::registerValue(text, 1), 0x1234);
    EXPECT_EQ(portlook::registerValue(text, 2), 65534);
    EXPECT_EQ(portlook::registerValue(text, 4), std::nullopt); // the text ends before it
    EXPECT_EQ(portlook::registerValue("0103"
                                      "04zz34",
                                      1),
              std::nullopt);
}

TEST(ReplyAccumulator, AStrayByteKeepsLaterRepliesOffTheMultiple) {
    portlook::ReplyAccumulator acc;
    acc.add("00 ", 1);
    for (int reply = 0; reply < 4; ++reply) {
        acc.add("01 03 04 12 34 FF FE 7E F5 ", 9);
        EXPECT_FALSE(acc.complete(2)) << reply;
    }
    // One stray byte makes the counts 10, 19, 28 and 37, none a multiple of 9.
    EXPECT_EQ(acc.FrameByteCount(), 37);
}

TEST(ReplyAccumulator, AFailedDecodeKeepsTheCleanedTextAndTheCount) {
    portlook::ReplyAccumulator acc;
    // Cleaning drops the space and the control byte, keeping "ab". The byte count of 5 stays.
    acc.add(" ab\x01", 5);
    acc.clean();
    EXPECT_EQ(acc.RxFrameText(), "ab");
    acc.add("cd", 5);
    EXPECT_EQ(acc.RxFrameText(), "abcd");
    EXPECT_EQ(acc.FrameByteCount(), 10);
    acc.reset();
    EXPECT_EQ(acc.RxFrameText(), "");
    EXPECT_EQ(acc.FrameByteCount(), 0);
}

TEST(ReplyAccumulator, TextThatNeverDecodesStaysBoundedWhileTheCountStaysExact) {
    portlook::ReplyAccumulator acc;
    const std::string event(3 * 4096, 'A');
    std::int64_t bytes = 0;
    // Each event is 12288 characters but counts 4096 bytes. The text is held to `kTextBound` while
    // the count stays exact.
    while (bytes < 4 * static_cast<std::int64_t>(portlook::ReplyAccumulator::kTextBound)) {
        acc.add(event, 4096);
        bytes += 4096;
    }
    EXPECT_LE(acc.textSize(), portlook::ReplyAccumulator::kTextBound);
    EXPECT_GT(acc.textSize(), portlook::ReplyAccumulator::kTextBound - event.size());
    EXPECT_EQ(acc.FrameByteCount(), bytes);
}

TEST(Counters, WrapAsSigned32BitNumbers) {
    // Adding 1 to the largest 32-bit value wraps to the smallest.
    EXPECT_EQ(portlook::wrappingAdd(2147483647, 1), -2147483647 - 1);
    EXPECT_EQ(portlook::wrappingAdd(5, 9), 14);
}

} // namespace
