/*
 * Turns a document into RTF and RTF back into a document. The writer walks each block's fragments,
 * turns each fragment's character format into a Run, and writes control words only where a run
 * differs from the one before it. It collects fonts and colours into tables in order of first use,
 * then puts the header and tables in front of the body. The reader is a single-pass scanner over a
 * stack of group states: it joins characters of one format into a run for the TextBuilder, gathers
 * code-page bytes and decodes them together, and sends the text of font and colour tables into
 * those tables or drops it. After a Unicode escape, m_skip counts the fallback characters still to
 * be dropped.
 */
#include "richedit/rtf.h"

#include "fonts/fonts.h"
#include "richedit/textbuilder.h"
#include "text/ansi.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace platform::rtf {

namespace {

// ---------------------------------------------------------------- writing

int halfPoints(const QFont& font) {
    // The point size if set, else the pixel size taken at 96 per inch, else 9 points. A font of 12
    // pixels gives 9 points and 18 half-points; 10.25 points gives 20.5, which lround makes 21.
    qreal points = font.pointSizeF();
    if (points <= 0 && font.pixelSize() > 0)
        points = font.pixelSize() * 72.0 / 96.0;
    if (points <= 0)
        points = 9;
    return static_cast<int>(std::lround(points * 2));
}

// In a font's name (inName) a tab or a line break is a character like any
// other: the control words for them are text's.
void appendEscaped(QByteArray& out, const QString& text, bool inName = false) {
    // Braces and backslashes are escaped. Printable ASCII goes as itself. Other characters go as
    // \'hh bytes: control characters as their own byte, the rest encoded in code page 936, which
    // matches \ansicpg936 and \fcharset134 in the header.
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == '\t' && !inName) {
            out += "\\tab ";
        } else if (u == QChar::LineSeparator && !inName) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else {
            AnsiString bytes = u < 0x20 ? AnsiString(1, static_cast<char>(u))
                                        : fromQString(QString(ch), CodePage::Cp936);
            if (u >= 0x80 && bytes == "?") {
                out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + "?";
                continue;
            }
            // Two hex digits for each byte: 0x09 becomes \'09 and 0xB0 becomes \'b0.
            for (unsigned char b : bytes)
                out += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
        }
    }
}

// The formatting the writer tracks between fragments; only a difference from the previous Run
// produces control words.
struct Run {
    int font = 0;
    int color = 0;
    int size = 18;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

} // namespace

// The first block has no valid previous block, so it never counts as a continuation, even when its
// format carries the property.
bool continuesPrevious(const QTextBlock& block) {
    return block.isValid() && block.previous().isValid() &&
           block.blockFormat().boolProperty(kContinuationProperty);
}

bool isRtf(const QByteArray& data) {
    return data.startsWith("{\\rtf");
}

QByteArray write(const QTextDocument& doc) {
    // Tables in order of first use, with their indexes by value. A font is
    // named by the face its text is in, where the face stands in here for
    // the one a window was designed with: each reader finds its own.
    QStringList fonts;
    // Two caches: familiesIndexes lets designFace run once for each distinct families list, and
    // fontIndexes lets families that map to the same face share one table entry.
    QHash<QString, int> fontIndexes;
    QHash<QStringList, int> familiesIndexes; // the fonts' families seen so far
    std::vector<QColor> colors;
    QHash<QString, int> colorIndexes;
    auto fontIndex = [&](const QFont& font) {
        const QStringList families =
            font.families().isEmpty() ? QStringList{font.family()} : font.families();
        if (const auto it = familiesIndexes.constFind(families); it != familiesIndexes.cend())
            return *it;
        const QString face = fonts::designFace(font);
        auto it = fontIndexes.constFind(face);
        if (it == fontIndexes.cend()) {
            fonts << face;
            it = fontIndexes.insert(face, static_cast<int>(fonts.size()) - 1);
        }
        return familiesIndexes[families] = *it;
    };
    // Registered first, so the default font takes index 0. That matches \deff0, the \f0 in the
    // header, and the font 0 that `current` starts with.
    fontIndex(doc.defaultFont());
    auto colorIndex = [&](const QTextCharFormat& f) {
        // Index 0 stands for no foreground, the automatic colour. Real colours count from 1, since
        // the first one pushed gives size 1. The key includes alpha, but the table is written as
        // RGB only.
        if (!f.hasProperty(QTextFormat::ForegroundBrush))
            return 0;
        const QColor c = f.foreground().color();
        const QString key = c.name(QColor::HexArgb);
        if (const auto it = colorIndexes.constFind(key); it != colorIndexes.cend())
            return *it;
        colors.push_back(c);
        return colorIndexes[key] = static_cast<int>(colors.size());
    };
    auto runOf = [&](const QTextCharFormat& f) {
        const QFont font = f.font();
        Run r;
        r.font = fontIndex(font);
        r.color = colorIndex(f);
        r.size = halfPoints(font);
        r.bold = font.bold();
        r.italic = font.italic();
        r.underline = font.underline();
        return r;
    };

    QByteArray body;
    // Starts as the header leaves the state after \pard\f0\fs<default>: font 0, automatic colour,
    // default size, no bold, italic or underline. The first fragment therefore writes only what
    // differs from that.
    Run current;
    current.size = halfPoints(doc.defaultFont());
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // \par separates blocks rather than ending them, so the last block gets none. A
        // continuation block joins its previous one with nothing between them.
        if (block != doc.begin() && !continuesPrevious(block))
            body += "\\par\r\n";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const Run r = runOf(fragment.charFormat());
            QByteArray words;
            if (r.font != current.font)
                words += "\\f" + QByteArray::number(r.font);
            if (r.color != current.color)
                words += "\\cf" + QByteArray::number(r.color);
            if (r.size != current.size)
                words += "\\fs" + QByteArray::number(r.size);
            if (r.bold != current.bold)
                words += r.bold ? "\\b" : "\\b0";
            if (r.italic != current.italic)
                words += r.italic ? "\\i" : "\\i0";
            if (r.underline != current.underline)
                words += r.underline ? "\\ul" : "\\ulnone";
            // The space ends the last control word, so that text starting with a letter or digit
            // is not read as part of it: "\b" and "bold" are written as "\b bold".
            if (!words.isEmpty())
                body += words + ' ';
            current = r;
            appendEscaped(body, fragment.text());
        }
    }

    // Built after the body, because the font and colour tables fill up while the body is written.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
    for (int i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 ";
        // A ';' ends the name: one inside it goes as its byte.
        const QStringList parts = fonts[i].split(QLatin1Char(';'));
        for (qsizetype k = 0; k < parts.size(); ++k) {
            if (k > 0)
                out += "\\'3b";
            appendEscaped(out, parts[k], true);
        }
        out += ";}";
    }
    out += "}\r\n";
    // Written only when some fragment has a foreground. The leading ';' makes the empty entry 0
    // that index 0 refers to.
    if (!colors.empty()) {
        out += "{\\colortbl ;";
        for (const QColor& c : colors)
            out += "\\red" + QByteArray::number(c.red()) + "\\green" +
                   QByteArray::number(c.green()) + "\\blue" + QByteArray::number(c.blue()) + ";";
        out += "}\r\n";
    }
    out += "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs" +
           QByteArray::number(halfPoints(doc.defaultFont())) + " ";
    out += body;
    out += "\r\n}\r\n";
    return out;
}

// ---------------------------------------------------------------- reading

namespace {

enum class Destination { Text, Skip, FontTable, ColorTable };

// One per open group, copied on '{' and dropped on '}', so that formatting set inside a group ends
// with it.
struct State {
    QTextCharFormat format;
    Destination destination = Destination::Text;
    int uc = 1;
    int codePage = 936;
};

struct FontEntry {
    int index = 0;
    int codePage = 0; // 0: the document's
    // The name as it was read: runs of code-page bytes, decoded when the
    // font is used, each followed by the characters of Unicode escapes.
    std::vector<std::pair<QByteArray, QString>> name;
    QString family; // the name decoded in familyCodePage
    int familyCodePage = -1;

    // A new pair is started when the last one already has text, which keeps bytes and escaped
    // characters in order. Bytes "A", the escape é, then bytes "B" give [("A","é"),("B","")].
    void addBytes(const QByteArray& bytes) {
        if (name.empty() || !name.back().second.isEmpty())
            name.emplace_back();
        name.back().first += bytes;
    }
    void addText(const QString& text) {
        if (name.empty())
            name.emplace_back();
        name.back().second += text;
    }
};

// 0 means the font has no code page of its own, and the document's applies.
int codePageOfCharset(int charset) {
    switch (charset) {
    case 134:
        return 936;
    case 136:
        return 950;
    case 0:
    case 2:
        return 1252;
    default:
        return 0;
    }
}

// Any code page other than 950 and 1252 is decoded as 936, including 0 and 936 itself.
QString decode(const QByteArray& bytes, int codePage) {
    if (codePage == 950)
        return toQString(bytes.toStdString(), CodePage::Cp950);
    if (codePage == 1252)
        return QString::fromLatin1(bytes);
    return toQString(bytes.toStdString(), CodePage::Cp936);
}

// A font's name in a code page, without the blanks around it.
QString familyOf(const FontEntry& font, int codePage) {
    QString family;
    for (const auto& [bytes, text] : font.name)
        family += decode(bytes, codePage) + text;
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || (c >= u'\t' && c <= u'\r'); };
    qsizetype begin = 0;
    qsizetype end = family.size();
    while (begin < end && blank(family[begin]))
        ++begin;
    while (end > begin && blank(family[end - 1]))
        --end;
    return family.mid(begin, end - begin);
}

class Reader {
public:
    Reader(const QByteArray& data, QTextDocument& doc) : m_data(data), m_builder(doc) {}

    // The base state comes from the builder's default format. Each pass takes either a run of
    // plain characters or a single character.
    void run() {
        m_states.push_back(State{});
        m_defaultFormat = m_builder.defaultFormat();
        m_states.back().format = m_defaultFormat;
        while (m_at < m_data.size()) {
            if (plainText())
                continue;
            const char c = m_data[m_at++];
            if (c == '{') {
                flushBytes();
                // A new group inherits everything from its parent. m_groupStart lets the first
                // control word in the group be matched against the skipped destinations.
                m_states.push_back(m_states.back());
                m_groupStart = true;
                continue;
            }
            if (c == '}') {
                flushBytes();
                endGroup();
                continue;
            }
            if (c == '\\') {
                controlWord();
                m_groupStart = false;
                continue;
            }
            m_groupStart = false;
            // Bare line breaks in RTF carry no text.
            if (c == '\r' || c == '\n')
                continue;
            if (static_cast<unsigned char>(c) >= 0x80) {
                if (!skipOne())
                    m_bytes += c;
                continue;
            }
            // Here m_skip is above zero, since the fast path declined a plain character.
            // Characters then come one at a time, so that each uses up one fallback character.
            flushBytes();
            if (!skipOne())
                text(QString(QChar(c)));
        }
        // Bytes and a run still pending are flushed before the builder finishes; groups left open
        // need no closing.
        flushBytes();
        flushRun();
        m_builder.finish();
    }

private:
    State& state() { return m_states.back(); }

    static bool isPlain(char c) {
        return c != '{' && c != '}' && c != '\\' && c != '\r' && c != '\n' &&
               static_cast<unsigned char>(c) < 0x80;
    }

    // A stretch of plain characters in one piece rather than one by one.
    bool plainText() {
        // Declines while fallback characters are pending, because they must be counted one at a
        // time.
        if (m_skip > 0 || !isPlain(m_data[m_at]))
            return false;
        qsizetype end = m_at + 1;
        while (end < m_data.size() && isPlain(m_data[end]))
            ++end;
        flushBytes();
        m_groupStart = false;
        text(QString::fromLatin1(m_data.constData() + m_at, end - m_at));
        m_at = end;
        return true;
    }

    bool skipOne() {
        if (m_skip > 0) {
            --m_skip;
            return true;
        }
        return false;
    }

    // A font entry whose group closes before its ';' is still committed. The outermost state is
    // never popped, so an extra '}' is harmless.
    void endGroup() {
        if (state().destination == Destination::FontTable && !m_font.name.empty())
            commitFont();
        if (m_states.size() > 1)
            m_states.pop_back();
    }

    void commitFont() {
        m_fonts.insert(m_font.index, m_font);
        m_font = FontEntry{};
    }

    // In the font table, ';' ends an entry, ASCII goes in as bytes to be decoded with the rest of
    // the name, and wider characters go in as text. In the colour table, each ';' ends one entry.
    void text(const QString& s) {
        switch (state().destination) {
        case Destination::Skip:
            return;
        case Destination::FontTable:
            for (QChar ch : s) {
                if (ch == ';')
                    commitFont();
                else if (ch.unicode() < 0x80)
                    m_font.addBytes(QByteArray(1, static_cast<char>(ch.unicode())));
                else
                    m_font.addText(ch); // from a control symbol such as \~
            }
            return;
        case Destination::ColorTable:
            for (qsizetype n = s.count(QLatin1Char(';')); n > 0; --n) {
                // An entry with no colour words, like the empty first one, stays an invalid
                // QColor. A \cf that selects it clears the foreground.
                m_colors.push_back(m_colorSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colorSet = false;
            }
            return;
        case Destination::Text:
            break;
        }
        // Text joins the current run while the format stays the same; a new format flushes the run
        // first.
        if (m_run.isEmpty() || m_runFormat != state().format) {
            flushRun();
            m_runFormat = state().format;
        }
        m_run += s;
    }

    void flushRun() {
        if (!m_run.isEmpty())
            m_builder.text(m_run, m_runFormat);
        m_run.clear();
    }

    void flushBytes() {
        if (m_bytes.isEmpty())
            return;
        const QByteArray bytes = m_bytes;
        m_bytes.clear();
        // A font name keeps its bytes undecoded. They are decoded when the font is first used, in
        // its own code page or the document's.
        if (state().destination == Destination::FontTable) {
            m_font.addBytes(bytes);
            return;
        }
        text(decode(bytes, state().codePage));
    }

    void paragraph() {
        // A paragraph break inside a table or a skipped group produces nothing.
        if (state().destination != Destination::Text)
            return;
        flushRun();
        m_builder.lineBreak();
    }

    void controlWord() {
        if (m_at >= m_data.size())
            return;
        const char c = m_data[m_at];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++m_at;
            // Two hex digits follow. They are skipped even when they do not parse, in which case
            // no byte is added. Consecutive \'hh bytes gather in m_bytes, so \'b0\'a1 decodes as
            // one code-page-936 character.
            if (c == '\'') {
                bool ok = false;
                const int b = m_data.mid(m_at, 2).toInt(&ok, 16);
                m_at += 2;
                if (ok && !skipOne())
                    m_bytes += static_cast<char>(b);
                return;
            }
            flushBytes();
            // \* marks an optional destination: the rest of the group is dropped.
            if (c == '*') {
                state().destination = Destination::Skip;
            } else if (c == '\\' || c == '{' || c == '}') {
                if (!skipOne())
                    text(QString(QChar(c)));
            } else if (c == '~') {
                text(QString(QChar(0xA0)));
            } else if (c == '\r' || c == '\n') {
                paragraph();
            }
            return;
        }
        const qsizetype start = m_at;
        while (m_at < m_data.size() && std::isalpha(static_cast<unsigned char>(m_data[m_at])))
            ++m_at;
        const QByteArray word = m_data.mid(start, m_at - start);
        bool hasParam = false;
        int param = 0;
        const qsizetype numberStart = m_at;
        if (m_at < m_data.size() && m_data[m_at] == '-')
            ++m_at;
        while (m_at < m_data.size() && std::isdigit(static_cast<unsigned char>(m_data[m_at])))
            ++m_at;
        // The parameter is an optional '-' followed by digits. A lone '-', or a number too large
        // for an int, fails toInt and leaves hasParam false and param 0.
        if (m_at > numberStart) {
            param = m_data.mid(numberStart, m_at - numberStart).toInt(&hasParam);
            if (!hasParam)
                param = 0;
        }
        // One space after a control word only delimits it and is consumed with it.
        if (m_at < m_data.size() && m_data[m_at] == ' ')
            ++m_at;
        flushBytes();
        if (word == "bin") {
            // N bytes of binary data, part of no text: skipped whole, and
            // counted as one character after a Unicode escape.
            const qint64 length =
                m_data.mid(numberStart, m_at - numberStart).trimmed().toLongLong();
            m_at += static_cast<qsizetype>(std::clamp<qint64>(length, 0, m_data.size() - m_at));
            skipOne();
            return;
        }
        apply(word, hasParam, param);
    }

    void apply(const QByteArray& word, bool hasParam, int param) {
        State& s = state();
        static const QByteArrayList kSkipped{"stylesheet",
                                             "info",
                                             "pict",
                                             "header",
                                             "footer",
                                             "headerl",
                                             "headerr",
                                             "footerl",
                                             "footerr",
                                             "object",
                                             "fldinst",
                                             "listtable",
                                             "listoverridetable",
                                             "rsidtbl",
                                             "generator",
                                             "themedata",
                                             "colorschememapping",
                                             "latentstyles",
                                             "datastore",
                                             "xmlnstbl",
                                             "filetbl",
                                             "revtbl",
                                             "pgdsctbl",
                                             "footnote",
                                             "bkmkstart",
                                             "bkmkend"};
        // These words open destinations only as the first word of a group; elsewhere they fall
        // through as unknown words.
        if (m_groupStart && kSkipped.contains(word)) {
            s.destination = Destination::Skip;
            return;
        }
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            s.destination = Destination::ColorTable;
        } else if (s.destination == Destination::FontTable) {
            // Inside the font table only these words matter; the others are ignored.
            if (word == "f")
                m_font.index = param;
            else if (word == "fcharset")
                m_font.codePage = codePageOfCharset(param);
            else if (word == "u" && hasParam) {
                // A character the code page lacks, as the writer escapes it.
                m_font.addText(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param)));
                m_skip = s.uc;
            } else if (word == "uc")
                s.uc = std::max(0, param);
        } else if (s.destination == Destination::ColorTable) {
            if (word == "red")
                m_red = param;
            else if (word == "green")
                m_green = param;
            else if (word == "blue")
                m_blue = param;
            // Any control word in an entry marks it as a colour, so only an entry with none stays
            // invalid.
            m_colorSet = true;
        } else if (word == "ansicpg") {
            // The document's code page, which \plain and fonts without a charset fall back to.
            m_codePage = param;
            s.codePage = param;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page") {
            paragraph();
        } else if (word == "tab") {
            text("\t");
        } else if (word == "u") {
            if (!hasParam)
                return;
            text(QString(QChar(static_cast<char16_t>(param < 0 ? param + 65536 : param))));
            m_skip = s.uc;
        } else if (word == "uc") {
            s.uc = std::max(0, param);
        } else if (word == "b") {
            // \b and \b1 set bold, and \b0 sets normal weight.
            s.format.setFontWeight(hasParam && param == 0 ? QFont::Normal : QFont::Bold);
        } else if (word == "i") {
            s.format.setFontItalic(!(hasParam && param == 0));
        } else if (word == "ul") {
            s.format.setFontUnderline(!(hasParam && param == 0));
        } else if (word == "ulnone") {
            s.format.setFontUnderline(false);
        } else if (word == "strike") {
            s.format.setFontStrikeOut(!(hasParam && param == 0));
        } else if (word == "fs") {
            // The size is in half-points: \fs21 gives 10.5 points. A zero or negative size is
            // ignored.
            if (param > 0)
                s.format.setFontPointSize(param / 2.0);
        } else if (word == "cf") {
            // Entry 0 is the table's first, usually the empty one before its
            // first ';' (the automatic colour).
            if (param >= 0 && param < static_cast<int>(m_colors.size()) &&
                m_colors[param].isValid())
                s.format.setForeground(m_colors[param]);
            else
                s.format.clearForeground();
        } else if (word == "f") {
            const auto font = m_fonts.find(param);
            if (font == m_fonts.end())
                return;
            // The bytes that follow decode in the font's code page. The name is decoded again only
            // when that code page differs from the one it was last decoded in.
            s.codePage = font->codePage ? font->codePage : m_codePage;
            if (font->familyCodePage != s.codePage) {
                font->family = familyOf(*font, s.codePage);
                font->familyCodePage = s.codePage;
            }
            if (!font->family.isEmpty())
                s.format.setFontFamilies({font->family});
        } else if (word == "plain") {
            // Resets the format and the code page to the document's defaults.
            s.format = m_defaultFormat;
            s.codePage = m_codePage;
        } else {
            static const std::pair<const char*, char16_t> kSymbols[] = {
                {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018},
                {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
            for (const auto& [name, symbol] : kSymbols)
                if (word == name)
                    text(QString(QChar(symbol)));
        }
    }

    const QByteArray& m_data;
    qsizetype m_at = 0;
    TextBuilder m_builder;
    std::vector<State> m_states;
    QTextCharFormat m_defaultFormat;
    QString m_run;
    QTextCharFormat m_runFormat;
    QByteArray m_bytes;
    int m_skip = 0;
    int m_codePage = 936;
    bool m_groupStart = false;
    // Keyed by index, so a later entry with the same index replaces the earlier one.
    QHash<int, FontEntry> m_fonts; // by index; a later entry of an index replaces the earlier
    FontEntry m_font;
    std::vector<QColor> m_colors;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colorSet = false;
};

} // namespace

void read(const QByteArray& data, QTextDocument& doc) {
    // The whole input is read in one pass; text, paragraphs and formats reach the document through
    // the builder.
    Reader(data, doc).run();
}

} // namespace platform::rtf
