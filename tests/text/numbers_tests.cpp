/*
 * Tests the numeric text helpers: the strict tryStrToInt and its throwing form strToInt, the
 * lenient leadingNumber, hexDigitValue, hexBytes and intToStr. Refused input is checked through
 * the ConvertError message and through errorBoxText, which adds the closing full stop.
 */
#include "text/exception.h"
#include "text/numbers.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(NumberText, ConvertsByTheFrameworkRule) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Spaces may lead but not trail, and a tab is refused anywhere. A sign is allowed only on
    // decimal text. Hex takes 0x, 0X, $, x or X and at most eight digits, and its bits are read as
    // a signed 32-bit value, so 0xFFFFFFFF gives -1. Decimal text outside the int32 range is
    // refused rather than wrapped.
    const Case cases[] = {
        {"1000", 1000},
        {"   250", 250},
        {"+7", 7},
        {"-0", 0},
        {"007", 7},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x1F4", 500},
        {"0X1f4", 500},
        {"$1F4", 500},
        {"x1f4", 500},
        {"X10", 16},
        {"  $ff", 255},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"0x00000001", 1},
        // refused
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"abc", std::nullopt},
        {"true", std::nullopt},
        {"250 ", std::nullopt},
        {"12a", std::nullopt},
        {"1.5", std::nullopt},
        {"\t5", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"- 5", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"-$10", std::nullopt},
        {"-0x10", std::nullopt},
        {"0x123456789", std::nullopt},
        {"0xG", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tryStrToInt(c.text), c.value);
    }
}

TEST(NumberText, RefusedTextRaisesTheConversionErrorWithTheText) {
    EXPECT_EQ(strToInt(" 0x10"), 16);
    try {
        // The message quotes the refused text unchanged, so the %s inside it must not be expanded
        // as a format.
        strToInt("12%sx");
        FAIL() << "no error raised";
    } catch (const ConvertError& e) {
        EXPECT_EQ(e.message(), ansi("'12%sx' 不是一个有效的整形值"));
    }
    try {
        strToInt("");
        FAIL() << "no error raised";
    } catch (const Exception& e) {
        EXPECT_EQ(errorBoxText(e.message()), ansi("'' 不是一个有效的整形值."));
    }
}

TEST(LeadingNumber, ReadsDigitsUpToTheFirstOtherCharacter) {
    struct Case {
        std::string text;
        std::int32_t value;
    };
    // Unlike tryStrToInt, this skips any whitespace, stops at the first non-digit and returns 0
    // when no digit comes. Overflow wraps modulo 2^32, so 4294967297 gives 1. Only the first 299
    // characters are read: with 298 spaces, "78" gives 7, and with 299 spaces the digit is never
    // reached.
    const Case cases[] = {
        {"300", 300},
        {"  \t\r\n-42xyz", -42},
        {"+5 6", 5},
        {"12.9", 12},
        {"abc", 0},
        {"", 0},
        {"-", 0},
        {"- 5", 0},
        {"0x1F", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"4294967297", 1}, // wraps to 32 bits
        {std::string(298, ' ') + "7", 7},
        {std::string(298, ' ') + "78", 7}, // the 300th character is not read
        {std::string(299, ' ') + "7", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingNumber(c.text), c.value);
    }
}

TEST(HexDigit, EitherCaseAndNothingElse) {
    const std::string digits = "0123456789abcdefABCDEF";
    for (std::size_t i = 0; i < digits.size(); ++i)
        EXPECT_EQ(hexDigitValue(digits[i]), int(i < 16 ? i : i - 6));
    for (char c : {'g', 'G', '/', ':', '@', '`', ' ', '\0', '\xB4'})
        EXPECT_EQ(hexDigitValue(c), -1);
}

TEST(HexBytes, TwoUpperCaseDigitsAByteEachFollowedByTheSeparator) {
    struct Case {
        std::string bytes;
        std::string separator;
        std::string text;
    };
    // The separator follows every byte, the last included, and empty input gives empty text.
    const Case cases[] = {
        {"", " ", ""},
        {std::string("\x00\x0F\xA5\xFF", 4), "", "000FA5FF"},
        {"1\xB4", " ", "31 B4 "},
        {"\x7F", ", ", "7F, "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hexBytes(c.bytes, c.separator), c.text) << c.text;
    const std::uint8_t crc[] = {0xC5, 0xCD};
    EXPECT_EQ(hexBytes(crc, 2), "C5CD");
}

TEST(IntToStr, WritesDecimalWithMinus) {
    EXPECT_EQ(intToStr(0), "0");
    EXPECT_EQ(intToStr(-250), "-250");
    EXPECT_EQ(intToStr(INT32_MIN), "-2147483648");
    // The call takes 4294967295LL and prints it without wrapping to 32 bits.
    EXPECT_EQ(intToStr(4294967295LL), "4294967295");
}
