#include "text/ansi.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace platform {

namespace {

std::atomic<CodePage> g_defaultCodePage{CodePage::Cp936};

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kUnmapped = 0;

// Both code pages are double-byte: lead bytes 0x81-0xFE, trail bytes 0x40-0xFE.
// The tables are filled once from the system converter (ICU's Windows tables)
// so that decoding can be exact about bad bytes and never depends on a
// converter's resynchronisation rules.
struct CodePageTable {
    std::array<char16_t, 256> single{};
    std::vector<char16_t> pairs = std::vector<char16_t>(128 * 256, kUnmapped);
    std::vector<std::uint16_t> reverse = std::vector<std::uint16_t>(65536, 0);

    char16_t pair(unsigned char lead, unsigned char trail) const {
        return pairs[(lead - 0x80) * 256 + trail];
    }
};

const char* const kNames936[] = {"windows-936", "GBK", "CP936"};
const char* const kNames950[] = {"windows-950", "Big5", "CP950"};

template <typename Converter> Converter makeConverter(CodePage cp) {
    for (const char* name : cp == CodePage::Cp936 ? kNames936 : kNames950) {
        Converter converter(name, QStringConverter::Flag::Stateless);
        if (converter.isValid())
            return converter;
    }
    return Converter();
}

// One whole character, or kUnmapped when the converter has no single
// character for exactly these bytes.
char16_t decodeOne(QStringDecoder& decoder, const char* bytes, qsizetype n) {
    // The converter's error flag stays set once raised, so judge the output.
    decoder.resetState();
    const QString s = decoder.decode(QByteArrayView(bytes, n));
    if (s.size() != 1 || s[0] == QChar(kReplacement) || s[0] == QChar(0x1A))
        return kUnmapped;
    return s[0].unicode();
}

void fill(CodePageTable& t, CodePage cp) {
    for (int b = 0; b < 0x80; ++b) {
        t.single[b] = char16_t(b);
        t.reverse[b] = std::uint16_t(b);
    }
    auto decoder = makeConverter<QStringDecoder>(cp);
    auto encoder = makeConverter<QStringEncoder>(cp);
    if (!decoder.isValid())
        return; // ASCII only; everything else comes out as U+FFFD
    std::vector<char16_t> mapped;
    for (int b = 0x80; b < 0x100; ++b) {
        const char c = char(b);
        t.single[b] = decodeOne(decoder, &c, 1);
        if (t.single[b] != kUnmapped)
            mapped.push_back(t.single[b]);
    }
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            const char bytes[2] = {char(lead), char(trail)};
            const char16_t u = decodeOne(decoder, bytes, 2);
            t.pairs[(lead - 0x80) * 256 + trail] = u;
            if (u != kUnmapped)
                mapped.push_back(u);
        }
    }
    // Where several byte sequences decode to one character, the converter's
    // own encoding decides which one we write back.
    for (char16_t u : mapped) {
        if (u < 0x80 || t.reverse[u] != 0)
            continue;
        encoder.resetState();
        const QByteArray bytes = encoder.encode(QStringView(&u, 1));
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
        // Only an answer that decodes back to the character counts.
        if (bytes.size() == 1 && t.single[p[0]] == u && p[0] >= 0x80)
            t.reverse[u] = p[0];
        else if (bytes.size() == 2 && p[0] >= 0x81 && t.pair(p[0], p[1]) == u)
            t.reverse[u] = std::uint16_t(p[0] << 8 | p[1]);
    }
}

const CodePageTable& table(CodePage cp) {
    static CodePageTable tables[2];
    static std::once_flag once[2];
    const int i = cp == CodePage::Cp936 ? 0 : 1;
    std::call_once(once[i], [&] { fill(tables[i], cp); });
    return tables[i];
}

bool isLeadByte(unsigned char b) {
    return b >= 0x81 && b <= 0xFE;
}

} // namespace

CodePage defaultCodePage() {
    return g_defaultCodePage.load();
}
void setDefaultCodePage(CodePage cp) {
    g_defaultCodePage.store(cp);
}

QString toQString(std::string_view bytes, CodePage cp) {
    const CodePageTable& t = table(cp);
    // At most one character per byte (a bad pair gives one per byte), written
    // in place: the receive path converts every byte it shows.
    QString out(qsizetype(bytes.size()), Qt::Uninitialized);
    char16_t* const start = reinterpret_cast<char16_t*>(out.data());
    char16_t* o = start;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            *o++ = char16_t(b);
            continue;
        }
        if (charSizeAt(bytes, i) == 2) {
            const char16_t u = t.pair(b, static_cast<unsigned char>(bytes[i + 1]));
            if (u != kUnmapped) {
                *o++ = u;
            } else {
                *o++ = kReplacement; // one per bad byte
                *o++ = kReplacement;
            }
            ++i;
            continue;
        }
        // A lead byte without a trail byte stands alone, so the byte after it
        // (often a line end) is read as itself.
        const char16_t u = t.single[b];
        *o++ = u != kUnmapped && !isLeadByte(b) ? u : kReplacement;
    }
    out.truncate(o - start);
    return out;
}

QString toQString(std::string_view bytes) {
    return toQString(bytes, defaultCodePage());
}

AnsiString fromQString(const QString& text, CodePage cp) {
    const CodePageTable& t = table(cp);
    AnsiString out;
    out.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text[i + 1].unicode())) {
            out.push_back('?'); // one character, one replacement
            ++i;
            continue;
        }
        const std::uint16_t bytes = u < 0x80 ? u : t.reverse[u];
        if (u != 0 && bytes == 0)
            out.push_back('?');
        else if (bytes > 0xFF) {
            out.push_back(char(bytes >> 8));
            out.push_back(char(bytes & 0xFF));
        } else
            out.push_back(char(bytes));
    }
    return out;
}

AnsiString fromQString(const QString& text) {
    return fromQString(text, defaultCodePage());
}

AnsiString ansi(std::string_view utf8, CodePage cp) {
    return fromQString(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())), cp);
}

AnsiString ansi(std::string_view utf8) {
    return ansi(utf8, defaultCodePage());
}

std::size_t charSizeAt(std::string_view bytes, std::size_t pos) {
    if (pos + 1 >= bytes.size() || !isLeadByte(static_cast<unsigned char>(bytes[pos])))
        return 1;
    const auto trail = static_cast<unsigned char>(bytes[pos + 1]);
    return trail >= 0x40 && trail <= 0xFE && trail != 0x7F ? 2 : 1;
}

} // namespace platform
