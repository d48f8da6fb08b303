// The patrol query text, the answer's sum test, its values and their labels.
#include "chanpatrol/patrol.h"

#include "stationprobe/station.h"
#include "text/exception.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using chanpatrol::answerSumRight;
using chanpatrol::answerValues;
using chanpatrol::hextoten;
using chanpatrol::queryText;
using chanpatrol::valueLabel;
using platform::ansi;

// The worked answer: AC 01 20, sixteen values, the sum 0x76 of bytes 0-34.
const std::string kAnswer =
    "AC0120FFFFFFFF212EFFFFFFFFB2CF118900AFA710A710CA08FFFFFFFFFFFFA7A7100076";

// Writes bytes as lowercase two-digit hex without separators, the form queryText returns; pair
// fits two digits and the NUL.
std::string hexOf(const std::array<std::uint8_t, 6>& bytes) {
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", b);
        text += pair;
    }
    return text;
}

// A query is AA, the unit, A0 plus the group, two zero bytes and the low byte of their sum: for
// unit 255, group 5, AA+FF+A5 = 0x24E gives 4E.
TEST(PatrolQuery, KnownQueriesComeOutAsTheirSixBytes) {
    EXPECT_EQ(queryText("01", "0"), "aa01a000004b");
    EXPECT_EQ(queryText("18", "3"), "aa12a300005f");
    EXPECT_EQ(queryText("255", "5"), "aaffa500004e");
    EXPECT_EQ(queryText("0", "0"), "aa00a000004a");
}

// All 2560 pairs of unit and one-digit group must match StationRequest's bytes; ASSERT stops at
// the first mismatch, which the streamed pair names.
TEST(PatrolQuery, EveryUnitAndOneDigitGroupGivesTheStationRequestWithItsByteSum) {
    for (int unit = 0; unit <= 255; ++unit)
        for (int group = 0; group <= 9; ++group) {
            const stationprobe::StationRequest request{
                static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(0xA0 + group), 0, 0};
            ASSERT_EQ(queryText(std::to_string(unit), std::to_string(group)),
                      hexOf(request.bytes()))
                << unit << " " << group;
        }
}

TEST(PatrolQuery, InputOutsideTheQueryRangeGivesATextThatIsNoQuery) {
    // A negative unit writes its digits with the minus sign; a group of two
    // digits makes the text longer.
    EXPECT_EQ(queryText("-1", "0"), "aa0-1a0000049");
    EXPECT_EQ(queryText("1", "10"), "aa01a10000055");
    EXPECT_THROW(queryText("abc", "0"), platform::ConvertError);
    EXPECT_THROW(queryText("1", ""), platform::ConvertError);
}

// Blanks and line ends around one digit are passed over, giving 11 for a B; lowercase, non-hex,
// empty, two-digit and sign text give -1.
TEST(PatrolDigit, OnlyOneUpperCaseDigitHasAValue) {
    const std::pair<const char*, int> cases[] = {
        {"0", 0},  {"9", 9},  {"A", 10}, {"F", 15},  {" B\r\n", 11},
        {"a", -1}, {"G", -1}, {"", -1},  {"12", -1}, {"-", -1},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(hextoten(text), value) << '"' << text << '"';
}

// 36 bytes as 72 digits; values are sign-magnitude, so B2CF has its top bit set and gives -0x32CF
// = -13007, while FFFF gives -32767.
TEST(PatrolAnswer, TheWorkedAnswerPassesAndGivesItsSixteenValues) {
    ASSERT_EQ(kAnswer.size(), 72u);
    EXPECT_TRUE(answerSumRight(kAnswer));
    const std::vector<std::int32_t> expected{-32767, -32767, 8494,   -32767, -32767, -13007,
                                             4489,   175,    -10000, -10000, -18952, -32767,
                                             -32767, -32767, -10151, 4096};
    EXPECT_EQ(answerValues(kAnswer), expected);
}

TEST(PatrolAnswer, TheSumTestFailsOnAnyWrongDigit) {
    std::string lastDigit = kAnswer;
    lastDigit.back() = '7';
    EXPECT_FALSE(answerSumRight(lastDigit));
    std::string header = kAnswer;
    header[0] = 'B'; // the header is counted in the sum
    EXPECT_FALSE(answerSumRight(header));
    std::string lower = kAnswer;
    lower[10] = 'f'; // a digit the receive view never writes
    EXPECT_FALSE(answerSumRight(lower));
    EXPECT_FALSE(answerSumRight("AC01 20"));
}

// The last byte is tested against the sum of all bytes before it at any length: 00 alone passes on
// an empty sum, AC+01 = AD passes and AE fails.
TEST(PatrolAnswer, ShortTextsAreTestedButGiveNoValue) {
    EXPECT_TRUE(answerSumRight("00"));
    EXPECT_FALSE(answerSumRight("01"));
    EXPECT_TRUE(answerSumRight("1212"));
    EXPECT_TRUE(answerSumRight("AC01AD"));
    EXPECT_FALSE(answerSumRight("AC01AE"));
    EXPECT_TRUE(answerValues("AC01AD").empty());
    EXPECT_TRUE(answerValues("AC012080").empty());
    // One digit or none throws std::out_of_range instead of returning false.
    EXPECT_THROW(answerSumRight("A"), std::out_of_range);
    EXPECT_THROW(answerSumRight(""), std::out_of_range);
}

TEST(PatrolAnswer, SignMagnitudeValuesHaveNoNegativeZero) {
    // Header, 16 values of which the first three are 80 00, 7F FF, FF FF.
    std::vector<std::uint8_t> bytes{0xAC, 0x00, 0x20, 0x80, 0x00, 0x7F, 0xFF, 0xFF, 0xFF};
    // Zeros pad to 35 bytes, the header and sixteen values; byte 35 is their sum, and all 36 are
    // then written as uppercase digits.
    bytes.resize(35, 0);
    bytes.push_back(stationprobe::ByteSum(bytes));
    std::string text;
    char pair[3];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        text += pair;
    }
    ASSERT_TRUE(answerSumRight(text));
    const auto values = answerValues(text);
    ASSERT_EQ(values.size(), 16u);
    // 80 00 is sign-magnitude minus zero and reads as plain 0.
    EXPECT_EQ(values[0], 0);
    EXPECT_EQ(values[1], 32767);
    EXPECT_EQ(values[2], -32767);
}

TEST(PatrolAnswer, TwoAnswersTogetherPassOnlyWhenTheFirstSumByteIsZeroOr80) {
    // The test over 144 digits adds the first answer's sum byte to the
    // second's sum: it passes when that byte drops out modulo 256.
    std::string zeroSum = kAnswer;
    // Byte 4 drops from FF to 89, by exactly the old sum 0x76.
    zeroSum.replace(8, 2, "89"); // bytes 0-34 now sum to 0x00
    zeroSum.replace(70, 2, "00");
    ASSERT_TRUE(answerSumRight(zeroSum));
    // Bytes 0-70 of the pair sum to 0 + 0 + 0x76, matching its final 76.
    EXPECT_TRUE(answerSumRight(zeroSum + kAnswer));
    // 72 bytes less the 3-byte header and the sum byte leave 68, read as 34 values.
    EXPECT_EQ(answerValues(zeroSum + kAnswer).size(), 34u);
    // Here bytes 0-70 sum to 3 × 0x76 = 0x162, low byte 62, not 76.
    EXPECT_FALSE(answerSumRight(kAnswer + kAnswer));
}

// Types 0-1 and 10-12 label data, 2-3 and 13-15 status words, each type in a run starting its
// count 16 further on; n is not range-checked, so type 0 with 34 gives 34.
TEST(PatrolLabels, EachSelectorNamesItsChannels) {
    const std::tuple<int, int, const char*> cases[] = {
        {0, 1, "第1数据="},     {0, 16, "第16数据="},    {1, 1, "第17数据="},
        {2, 1, "第1状态字="},   {3, 16, "第32状态字="},  {10, 1, "第1数据="},
        {11, 2, "第18数据="},   {12, 1, "第33数据="},    {13, 1, "第1状态字="},
        {14, 1, "第17状态字="}, {15, 16, "第48状态字="}, {0, 34, "第34数据="},
    };
    for (const auto& [type, n, label] : cases)
        EXPECT_EQ(valueLabel(type, n), ansi(label)) << type << " " << n;
    // These types fall outside those runs and give no label.
    for (int type : {-1, 4, 9, 16})
        EXPECT_EQ(valueLabel(type, 1), std::nullopt) << type;
    EXPECT_EQ(chanpatrol::decodeTypeOf(2, 1), 12);
    EXPECT_EQ(chanpatrol::decodeTypeOf(-1, 0), -1);
    EXPECT_EQ(chanpatrol::decodeTypeOf(-1, 1), 9);
}

} // namespace
