/*
 * Checks the text formatting helpers against fixed expected strings: wsprintf fed a list of
 * FormatArg values, format6_3f and formatFixed. Each table case runs under SCOPED_TRACE so a
 * failure names its input.
 */
#include "text/format.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(Wsprintf, FormatsLikeTheSystem) {
    struct Case {
        const char* format;
        std::initializer_list<FormatArg> args;
        const char* expected;
    };
    // Integers are treated as 32 bits, so -1 under %x prints ffffffff and an unsigned 4294967295
    // under %ld reads back as -1. A width only pads (%02X of 0xABC stays ABC). Missing or mistyped
    // arguments give 0 or nothing, an unknown conversion prints its letter, and a trailing % is
    // dropped.
    const Case cases[] = {
        {"%x", {300}, "12c"},
        {"%x", {-1}, "ffffffff"},
        {"%X", {-2}, "FFFFFFFE"},
        {"%x-%x-%x-%x-%x-%x", {300, 1, 0xAC, 0x2C, 0, -3}, "12c-1-ac-2c-0-fffffffd"},
        {"%d", {-5}, "-5"},
        {"%ld", {INT32_MIN}, "-2147483648"},
        {"%ld", {std::uint32_t(4294967295u)}, "-1"},
        {"%u", {-1}, "4294967295"},
        {"%u", {std::uint32_t(7)}, "7"},
        {"%02X", {5}, "05"},
        {"%02X", {0xABC}, "ABC"},
        {"%02x", {0xAB}, "ab"},
        {"%5d|%-5d|%05d", {-42, 42, -42}, "  -42|42   |-0042"},
        {"%s=%d%%", {AnsiString("Top"), 100}, "Top=100%"},
        {"%.2s", {AnsiString("abc")}, "ab"},
        {"校验和=%x", {0x1FE}, "校验和=1fe"},
        {"%d %s", {}, "0 "},            // missing arguments never crash
        {"%d", {AnsiString("x")}, "0"}, // a text where a number belongs
        {"%q", {}, "q"},
        {"end%", {}, "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(wsprintf(c.format, c.args), c.expected);
    }
}

TEST(FixedFormat, SixWideThreeDecimals) {
    struct Case {
        double value;
        const char* expected;
    };
    // Padding is on the left to six characters, but a wider value is never cut. Rounding to three
    // places carries 9.9996 up to 10.000 and leaves -0.0001 as -0.000 with its sign.
    const Case cases[] = {
        {1.0, " 1.000"},
        {123.45, "123.450"},
        {65526.0, "65526.000"},
        {-10.0, "-10.000"},
        {-1.0, "-1.000"},
        {0.0, " 0.000"},
        {4294967286.0, "4294967286.000"},
        {-0.0001, "-0.000"},
        {2.0004999, " 2.000"},
        {9.9996, "10.000"},
        {0.0625, " 0.063"}, // exactly halfway goes up
        {-0.0625, "-0.063"},
        {1.0 / 3.0, " 0.333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(format6_3f(c.value), c.expected);
    }
}

TEST(FixedFormat, AnyNumberOfDecimals) {
    EXPECT_EQ(formatFixed(2.5, 0), "3");
    EXPECT_EQ(formatFixed(-2.5, 0), "-3");
    EXPECT_EQ(formatFixed(0.125, 2), "0.13");
    // 2.675 has no exact double and the stored value lies just below it, so it rounds down, while
    // an exact 0.125 rounds up.
    EXPECT_EQ(formatFixed(2.675, 2), "2.67"); // stored just below halfway
    EXPECT_EQ(formatFixed(1e-5, 5), "0.00001");
    EXPECT_EQ(formatFixed(12345.0 / 100.0, 1), "123.5");
    EXPECT_EQ(formatFixed(1e300, 0).size(), 301u);
}
