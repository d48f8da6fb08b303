#include "text/ansi.h"
#include "text/exception.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Mapping {
    CodePage cp;
    const char* bytes;
    char16_t unicode;
};

// Characters where the Windows tables differ from the plain national standards.
const Mapping kMappings[] = {
    {CodePage::Cp936, "\x80", 0x20AC},     // euro sign
    {CodePage::Cp936, "\xA1\xAA", 0x2014}, // em dash
    {CodePage::Cp936, "\xA1\xA4", 0x00B7}, // middle dot
    {CodePage::Cp936, "\xA3\xA4", 0xFFE5}, // full-width yen
    {CodePage::Cp936, "\xB4\xAE", 0x4E32}, // 串
    {CodePage::Cp936, "\x81\x40", 0x4E02}, // GBK extension
    {CodePage::Cp950, "\xA1\x45", 0x2027}, // hyphenation point
    {CodePage::Cp950, "\xA3\xE1", 0x20AC}, // euro sign
    {CodePage::Cp950, "\xA1\xC3", 0xFFE3}, // full-width macron
    {CodePage::Cp950, "\xF9\xF9", 0x2550}, // box drawing extension
    {CodePage::Cp950, "\xBD\xD0", 0x8ACB}, // 請
};

} // namespace

TEST(CodePage, WindowsCharactersConvertBothWays) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.bytes);
        const QString text = toQString(m.bytes, m.cp);
        ASSERT_EQ(text.size(), 1);
        EXPECT_EQ(text[0].unicode(), m.unicode);
        EXPECT_EQ(fromQString(QString(QChar(m.unicode)), m.cp), m.bytes);
    }
}

TEST(CodePage, SourceLiteralsBecomeTheProgramsBytes) {
    EXPECT_EQ(ansi("串口未打开。", CodePage::Cp936),
              "\xB4\xAE\xBF\xDA\xCE\xB4\xB4\xF2\xBF\xAA\xA1\xA3");
    EXPECT_EQ(ansi("串口未打开。").size(), 12u); // 936 is the default
    const AnsiString big5 = ansi("請輸入一正整數.", CodePage::Cp950);
    EXPECT_EQ(big5.size(), 15u);
    EXPECT_EQ(toQString(big5, CodePage::Cp950), QStringLiteral("請輸入一正整數."));
    EXPECT_EQ(ansi("plain ASCII\r\n"), "plain ASCII\r\n");
}

TEST(CodePage, CharactersTheCodePageLacksBecomeQuestionMarks) {
    EXPECT_EQ(fromQString(QStringLiteral("a\u0E01b"), CodePage::Cp936), "a?b");
    EXPECT_EQ(fromQString(QStringLiteral("\U0001F600x"), CodePage::Cp936),
              "?x");                                                      // one per character
    EXPECT_EQ(fromQString(QString(QChar(0xD800)), CodePage::Cp950), "?"); // lone surrogate
    EXPECT_EQ(fromQString(QStringLiteral("们"), CodePage::Cp950), "?");   // simplified only
}

TEST(CodePage, BadBytesBecomeOneReplacementEachAndNeverSwallowTheNextByte) {
    struct Case {
        CodePage cp;
        std::string bytes;
        QString expected;
    };
    const QString r(QChar(0xFFFD));
    const Case cases[] = {
        {CodePage::Cp936, "\xB4", r},              // truncated lead byte
        {CodePage::Cp936, "\xB4\r\n", r + "\r\n"}, // lead byte before a line end
        {CodePage::Cp936, "\xB4\x30X", r + "0X"},  // trail byte out of range
        {CodePage::Cp950, "\xA1", r},              // truncated in Big5
        {CodePage::Cp950, std::string("\xA3\xF0") + "A", r + r + "A"}, // unassigned pair
        {CodePage::Cp936, std::string("a\0b", 3), QString("a") + QChar(0) + "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(toQString(c.bytes, c.cp), c.expected);
    }
}

TEST(CodePage, EveryByteSequenceConverts) {
    // Every lead byte with every possible next byte, in both code pages.
    for (CodePage cp : {CodePage::Cp936, CodePage::Cp950}) {
        std::string all;
        for (int lead = 0; lead < 256; ++lead)
            for (int next = 0; next < 256; ++next) {
                all.push_back(char(lead));
                all.push_back(char(next));
            }
        const QString text = toQString(all, cp);
        EXPECT_GE(text.size(), 65536);
        EXPECT_LE(text.size(), qsizetype(all.size()));
        for (std::size_t cut = 1; cut < 5; ++cut)
            EXPECT_FALSE(
                toQString(std::string_view(all).substr(0, all.size() - cut), cp).isEmpty());
    }
}

TEST(CodePage, DefaultCodePageCanBeSwitched) {
    ASSERT_EQ(defaultCodePage(), CodePage::Cp936);
    setDefaultCodePage(CodePage::Cp950);
    EXPECT_EQ(ansi("請"), "\xBD\xD0");
    EXPECT_EQ(toQString("\xBD\xD0"), QStringLiteral("請"));
    setDefaultCodePage(CodePage::Cp936);
    EXPECT_EQ(ansi("串"), "\xB4\xAE");
}

TEST(ErrorBox, FullStopFollowsLettersDigitsAndChineseOnly) {
    struct Case {
        AnsiString message;
        AnsiString shown;
    };
    const Case cases[] = {
        {"Port closed", "Port closed."},
        {"code 5", "code 5."},
        {ansi("串口未打开"), ansi("串口未打开") + "."},
        {ansi("'' 不是一个有效的整形值"), ansi("'' 不是一个有效的整形值.")},
        {ansi("串口未打开。"), ansi("串口未打开。") + "."}, // any double-byte character counts
        {"done.", "done."},
        {"what?", "what?"},
        {"ends in blank ", "ends in blank "},
        {"", ""},
        {"\x80", "\x80"}, // single-byte euro: not Chinese
        {"\xB4", "\xB4"}, // a lone lead byte is not a character pair
        {"A\xB4"
         "A",
         "A\xB4"
         "A."}, // pair whose trail byte looks like 'A'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(errorBoxText(c.message), c.shown);
    }
}
