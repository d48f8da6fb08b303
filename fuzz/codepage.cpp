// The code-page decoders (936 and 950) on any bytes, and the encoders on
// any UTF-16 text: a decoded text encodes to bytes that decode to it again
// (a bad byte's U+FFFD as '?'), and an encoded text decodes to the text,
// each character the code page lacks as one '?'.

#include "support.h"

#include "text/ansi.h"

#include <QString>

#include <cstring>
#include <string>

namespace {

using platform::CodePage;

void decode(std::string_view bytes, CodePage cp) {
    const QString text = platform::toQString(bytes, cp);
    FUZZ_CHECK(static_cast<std::size_t>(text.size()) <= bytes.size());
    // Every byte is a character of its own or half of a pair.
    std::size_t characters = 0;
    for (std::size_t i = 0; i < bytes.size(); i += platform::charSizeAt(bytes, i))
        ++characters;
    FUZZ_CHECK(static_cast<std::size_t>(text.size()) >= characters);

    const platform::AnsiString encoded = platform::fromQString(text, cp);
    QString expected = text;
    expected.replace(QChar(QChar::ReplacementCharacter), QLatin1Char('?'));
    FUZZ_CHECK(platform::toQString(encoded, cp) == expected);
}

void encode(const QString& text, CodePage cp) {
    const QString back = platform::toQString(platform::fromQString(text, cp), cp);
    qsizetype j = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++j) {
        FUZZ_CHECK(j < back.size());
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            FUZZ_CHECK(back[j] == QLatin1Char('?'));
            ++i;
            continue;
        }
        FUZZ_CHECK(back[j] == c ||
                   (back[j] == QLatin1Char('?') && platform::fromQString(QString(c), cp) == "?"));
    }
    FUZZ_CHECK(j == back.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::u16string units(size / 2, u'\0');
    std::memcpy(units.data(), data, units.size() * 2);
    const QString text = QStringView(units).toString(); // as they are, BOM and all
    for (CodePage cp : {CodePage::Cp936, CodePage::Cp950}) {
        decode(bytes, cp);
        encode(text, cp);
    }
    return 0;
}
