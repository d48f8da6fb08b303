#include "portlook/console.h"
#include "richedit/richedit.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"
#include "tests/ui/realinput.h"
#include "ui/application.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QMouseEvent>
#include <QProcess>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>

namespace {

using platform::ansi;
using platform::RichEdit;

// Bounded as portlook's receive view is.
void boundAsTheView(RichEdit& v) {
    v.setBound(portlook::kReceiveViewCharacters, portlook::kReceiveViewParagraphs);
}

// Where and how portlook's receive view stands in its window, bounded or not.
void showLikeTheView(RichEdit& v) {
    v.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    v.resize(225, 341);
    v.show();
}

void showAsTheView(RichEdit& v) {
    boundAsTheView(v);
    showLikeTheView(v);
}

QImage shown(RichEdit& v) {
    return v.viewport()->grab().toImage();
}

// Where two pictures of the same size first differ, by row: "" for none.
std::string difference(const QImage& a, const QImage& b) {
    if (a.size() != b.size())
        return "sizes differ";
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    for (int row = 0; row < x.height(); ++row) {
        int from = -1;
        int to = -1;
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) {
                from = from < 0 ? col : from;
                to = col;
            }
        if (from >= 0)
            return "row " + std::to_string(row) + " differs from x " + std::to_string(from) +
                   " to " + std::to_string(to);
    }
    return {};
}

// Rows as the view shows them, over all its paragraphs.
std::vector<std::string> visualRows(RichEdit& v) {
    std::vector<std::string> rows;
    for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next()) {
        v.document()->documentLayout()->blockBoundingRect(b);
        for (int i = 0; i < b.layout()->lineCount(); ++i) {
            const QTextLine l = b.layout()->lineAt(i);
            rows.push_back(b.text().mid(l.textStart(), l.textLength()).toStdString());
        }
    }
    return rows;
}

int visualLines(RichEdit& v) {
    return static_cast<int>(visualRows(v).size());
}

struct View : ::testing::Test {
    View() { showAsTheView(view); }
    RichEdit view;
    QTemporaryDir dir;
};

TEST_F(View, AddLineAndAppendToLastLineBuildLinesAsTheMonitorShowsThem) {
    EXPECT_EQ(view.lineCount(), 0);
    view.appendToLastLine("01 03 ");
    EXPECT_EQ(view.lineCount(), 1);
    view.appendToLastLine("04 ");
    view.addLine("12 34 ");
    view.appendToLastLine("FF ");
    EXPECT_EQ(view.text(), "01 03 04 \r\n12 34 FF ");
    EXPECT_EQ(view.lineCount(), 2);
    // A break the user typed at the end opens no line: the append joins the
    // line before it.
    view.setText("ab\r\n");
    EXPECT_EQ(view.lineCount(), 1);
    view.appendToLastLine("c");
    EXPECT_EQ(view.line(0), "abc");
}

TEST_F(View, EachLineEndOfReceivedTextBecomesOneBreak) {
    const struct {
        const char* received;
        const char* shown;
    } cases[] = {
        {"a\r\nb", "a\r\nb"},
        {"a\rb", "a\r\nb"},
        {"a\nb", "a\r\nb"},
        {"a\r\r\nb", "a\r\n\r\nb"},
        {"a\n\rb", "a\r\n\r\nb"},
        {"\r\r\ra", "\r\n\r\n\r\na"},
        {"a\r\n\r\nb\rc", "a\r\n\r\nb\r\nc"},
    };
    for (const auto& c : cases) {
        view.clear();
        view.appendToLastLine(c.received);
        EXPECT_EQ(view.text(), c.shown) << testing::PrintToString(std::string(c.received));
    }
}

TEST_F(View, ALongRunningLineStaysOneLogicalLine) {
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        view.appendToLastLine("7E ");
        expected += "7E ";
    }
    view.appendToLastLine("AB");
    expected += "AB";
    EXPECT_GT(view.document()->blockCount(), 1); // cut internally
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.text(), expected);
    // Positions are those of the logical line, also behind the internal cuts.
    const int at = view.findText("AB", 0);
    EXPECT_EQ(at, 6000);
    view.setSelection(at, 2);
    EXPECT_EQ(view.selStart(), 6000);
    EXPECT_EQ(view.selLength(), 2);
    EXPECT_EQ(view.textCursor().selectedText(), "AB");
    view.addLine("next");
    EXPECT_EQ(view.lineCount(), 2);
    EXPECT_EQ(view.line(1), "next");
}

TEST_F(View, KeysAndTheClipboardSeeNoInternalCut) {
    std::string line;
    for (int i = 0; i < 100; ++i) {
        view.appendToLastLine("7E ");
        line += "7E ";
    }
    const QTextBlock first = view.document()->begin();
    ASSERT_TRUE(platform::rtf::continuesPrevious(first.next()));
    const int cut = first.length() - 1; // logical position of the cut
    const int endOfFirst = first.position() + first.length() - 1;
    const int startOfNext = first.next().position();
    struct Case {
        int at; // document position: either side of the cut
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int removed; // logical position of the character removed, -1 for none
        int selStart, selLength;
    };
    const Case cases[] = {
        {endOfFirst, Qt::Key_Right, Qt::NoModifier, -1, cut + 1, 0},
        {startOfNext, Qt::Key_Left, Qt::NoModifier, -1, cut - 1, 0},
        {endOfFirst, Qt::Key_Right, Qt::ShiftModifier, -1, cut, 1},
        {startOfNext, Qt::Key_Left, Qt::ShiftModifier, -1, cut - 1, 1},
        {endOfFirst, Qt::Key_Delete, Qt::NoModifier, cut, cut, 0},
        {startOfNext, Qt::Key_Backspace, Qt::NoModifier, cut - 1, cut - 1, 0},
    };
    for (const Case& c : cases) {
        view.setText("");
        for (int i = 0; i < 100; ++i)
            view.appendToLastLine("7E ");
        QTextCursor cursor(view.document());
        cursor.setPosition(c.at);
        view.setTextCursor(cursor);
        QTest::keyClick(&view, c.key, c.modifiers);
        std::string expected = line;
        if (c.removed >= 0)
            expected.erase(static_cast<std::size_t>(c.removed), 1);
        EXPECT_EQ(view.text(), expected) << c.key;
        EXPECT_EQ(view.selStart(), c.selStart) << c.key;
        EXPECT_EQ(view.selLength(), c.selLength) << c.key;
    }

    // Edits across a cut come back whole on undo; a break the user makes or
    // pastes is a line break.
    auto fresh = [&] {
        view.setText("");
        for (int i = 0; i < 100; ++i)
            view.appendToLastLine("7E ");
    };
    fresh();
    view.setSelection(cut - 4, 8);
    QTest::keyClick(&view, Qt::Key_Delete);
    view.undo();
    EXPECT_EQ(view.text(), line);
    EXPECT_EQ(view.lineCount(), 1);
    fresh();
    view.setSelection(cut + 3, 0);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.text(), line.substr(0, cut + 3) + "\r\n" + line.substr(cut + 3));
    view.undo();
    EXPECT_EQ(view.text(), line);
    fresh();
    QApplication::clipboard()->setText("X\nY");
    view.setSelection(cut + 3, 0);
    view.paste();
    EXPECT_EQ(view.text(), line.substr(0, cut + 3) + "X\r\nY" + line.substr(cut + 3));
    EXPECT_EQ(view.lineCount(), 2);

    fresh();
    view.selectAll();
    view.copy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(),
              platform::fromQString(view.logicalText()));
    EXPECT_EQ(view.logicalText().count(QLatin1Char('\n')), 0);
}

TEST_F(View, AShiftEnterBreakIsALineBreakInTextAndInTheFile) {
    QTest::keyClicks(&view, "AB");
    QTest::keyClick(&view, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(&view, "CD");
    EXPECT_EQ(view.text(), "AB\r\nCD");
    EXPECT_EQ(view.lineCount(), 2);
    const QString path = dir.filePath("lines.rtf");
    view.saveToFile(path);
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), "AB\r\nCD");
}

TEST_F(View, InternalCutsFallWhereTheViewWrapsSoTheLooksDoNotChange) {
    for (int i = 0; i < 600; ++i)
        view.appendToLastLine("7E ");
    RichEdit whole;
    showAsTheView(whole);
    whole.setText(view.text());
    EXPECT_EQ(visualLines(view), visualLines(whole));
}

// Appends that come in many paint slots are cut ahead of their layout where
// the rows will break; wherever a font's rows break, the view shows the rows
// the whole text shows in a view of the same width.
TEST(ViewRows, AppendsInManyPaintSlotsBreakAsTheWholeTextDoes) {
    QFont spaced;
    spaced.setWordSpacing(5);
    QFont wide;
    wide.setLetterSpacing(QFont::PercentageSpacing, 130);
    // Advances in whole pixels: its rows are told, not laid out and checked;
    // also where ten pairs and one more fill a row to the pixel, or miss it
    // by one.
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    const struct {
        QFont font;
        std::optional<int> slack; // the row's width beyond eleven pairs
    } cases[] = {{QFont(), {}}, {spaced, {}}, {wide, {}}, {song, {}}, {song, 0}, {song, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font.toString().toStdString() + " " + std::to_string(c.slack.value_or(99)));
        const auto show = [&c](RichEdit& v) {
            v.setFont(c.font);
            showAsTheView(v);
            if (!c.slack)
                return;
            const QFontMetrics m(v.document()->defaultFont());
            const int fill = 10 * m.horizontalAdvance(QStringLiteral("00 ")) +
                             m.horizontalAdvance(QStringLiteral("00")) + *c.slack;
            const double row = v.document()->textWidth() - 2 * v.document()->documentMargin();
            v.resize(v.width() + fill - static_cast<int>(row), v.height());
            QTest::qWait(5);
        };
        RichEdit view;
        show(view);
        std::mt19937 random(7);
        for (int slot = 0; slot < 60; ++slot) {
            for (int i = 0; i < 1 + static_cast<int>(random() % 40); ++i) {
                char pair[4];
                std::snprintf(pair, sizeof pair, "%02X ", static_cast<unsigned>(random() % 256));
                view.appendToLastLine(pair);
            }
            QTest::qWait(RichEdit::kPaintInterval + 1);
        }
        RichEdit whole;
        show(whole);
        whole.setText(view.text());
        EXPECT_EQ(visualRows(view), visualRows(whole));
        EXPECT_EQ(view.text(), whole.text());
        if (c.slack) {
            const std::string first = visualRows(whole).front();
            EXPECT_EQ(first.size(), *c.slack < 0 ? 30u : 33u) << first;
        }
    }
}

// Long lines of pairs, many in one paint slot as 逐行显示 adds them, are cut
// where their rows break, told or laid out.
TEST(ViewRows, LongLinesInOnePaintSlotBreakAsTheWholeTextDoes) {
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    for (const QFont& font : {QFont(), song}) {
        SCOPED_TRACE(font.toString().toStdString());
        RichEdit view;
        view.setFont(font);
        showAsTheView(view);
        std::mt19937 random(11);
        for (int slot = 0; slot < 8; ++slot) {
            for (int k = 0; k < 12; ++k) {
                std::string line;
                for (int i = 0; i < 1 + static_cast<int>(random() % 150); ++i) {
                    char pair[4];
                    std::snprintf(pair, sizeof pair, "%02X ",
                                  static_cast<unsigned>(random() % 256));
                    line += pair;
                }
                view.addLine(line);
            }
            QTest::qWait(RichEdit::kPaintInterval + 1);
        }
        RichEdit whole;
        whole.setFont(font);
        showAsTheView(whole);
        whole.setText(view.text());
        EXPECT_EQ(visualRows(view), visualRows(whole));
        EXPECT_GT(view.document()->blockCount(), whole.document()->blockCount()) << "cut";
    }
}

TEST_F(View, SavesRtfHeaderFirstAndLoadsItBack) {
    view.setText(ansi("第1个参数=4660\r\n{braces} \\ and tab\there"));
    QTextCursor c(view.document());
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    const QString path = dir.filePath("view.txt");
    view.saveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi\\ansicpg936")) << data.constData();
    EXPECT_TRUE(data.contains("\\'b5\\'da")) << "第 as code-page 936 bytes";

    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), view.text());
    EXPECT_TRUE(QTextCursor(loaded.document()->begin())
                    .block()
                    .begin()
                    .fragment()
                    .charFormat()
                    .fontWeight() >= QFont::Bold);
}

TEST_F(View, LoadsForeignRtfAndPlainText) {
    struct Case {
        QByteArray content;
        std::string text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
         "{\\*\\generator Writer;}\\pard\\f0 \\'d6\\'d0 A\\b B\\b0\\par\r\n\\u8364? x}",
         ansi("中 AB\r\n€ x")},
        {"{\\rtf1{\\info{\\title skipped}}a\\tab b\\par}", "a\tb\r\n"},
        {"{\\rtf1 unbalanced {\\b group", "unbalanced group"},
        {"plain \xd6\xd0\r\nsecond\nthird", ansi("plain 中\r\nsecond\r\nthird")},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath("in.rtf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        view.loadFromFile(file.fileName());
        EXPECT_EQ(view.text(), c.text) << c.content.constData();
    }
}

TEST_F(View, FileErrorsCarryTheFrameworkTexts) {
    view.setText("kept");
    const QString missing = dir.filePath("missing.rtf");
    try {
        view.loadFromFile(missing);
        FAIL() << "no error";
    } catch (const platform::FileOpenError& e) {
        EXPECT_EQ(e.message(), ansi("不能打开文件 ") + missing.toStdString());
    }
    EXPECT_EQ(view.text(), "kept");
    const QString uncreatable = dir.filePath("no/such/folder/out.txt");
    try {
        view.saveToFile(uncreatable);
        FAIL() << "no error";
    } catch (const platform::FileCreateError& e) {
        EXPECT_EQ(e.message(), ansi("不能创建文件 ") + uncreatable.toStdString());
    }
    if (QFile::exists("/dev/full")) {
        EXPECT_THROW(view.saveToFile("/dev/full"), platform::StreamError);
    }
}

// Bytes in code page 936, ASCII mixed with double-byte characters, a
// character whose trail byte is a letter, and a lone lead byte before a
// byte that cannot trail it.
const std::string kMixed =
    ansi("温度T=23℃,") + "\xD6" + "A" + ansi("正常") + "\xB0" + "0" + ansi("测试 OK");

TEST_F(View, ADoubleByteCharacterSplitBetweenAppendsShowsWholeOnTheRunningLine) {
    const QString joined = platform::toQString(kMixed);
    for (std::size_t at = 0; at <= kMixed.size(); ++at) {
        view.clear();
        view.appendToLastLine(kMixed.substr(0, at));
        view.appendToLastLine(kMixed.substr(at));
        ASSERT_EQ(view.logicalText(), joined) << "split at " << at;
    }
    // Byte by byte and in random pieces, also over the internal cuts of a
    // long line.
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        view.clear();
        std::string all;
        for (int k = 0; k < 12; ++k)
            all += kMixed;
        for (std::size_t at = 0; at < all.size();) {
            const std::size_t n = round == 0 ? 1 : 1 + random() % 9;
            view.appendToLastLine(all.substr(at, n));
            at += n;
        }
        ASSERT_EQ(view.logicalText(), platform::toQString(all)) << "round " << round;
        ASSERT_EQ(view.lineCount(), 1);
    }
    // Until its trail byte comes, a lead byte shows as a lone byte does.
    view.clear();
    view.appendToLastLine(ansi("温") + "\xB6");
    EXPECT_EQ(view.logicalText(), platform::toQString(ansi("温") + "\xB6"));
    view.appendToLastLine("\xC8");
    EXPECT_EQ(view.text(), ansi("温度"));
    // The saved view holds the joined text.
    const QString path = dir.filePath("joined.rtf");
    view.saveToFile(path);
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), ansi("温度"));
}

TEST_F(View, LineByLineKeepsOneLinePerAppendAndOtherChangesEndTheJoin) {
    view.addLine(ansi("温") + "\xB6");
    view.addLine("\xC8" + ansi("正常"));
    EXPECT_EQ(view.lineCount(), 2);
    EXPECT_EQ(view.line(1), platform::fromQString(platform::toQString("\xC8" + ansi("正常"))));
    // A lead byte at the end of a line that a new line follows stays alone.
    view.clear();
    view.appendToLastLine("A\xB6");
    view.addLine("\xC8");
    EXPECT_EQ(view.logicalText(),
              platform::toQString("A\xB6") + "\n" + platform::toQString("\xC8"));
    view.setText("typed\xB6");
    view.appendToLastLine("\xC8");
    EXPECT_EQ(view.logicalText(), platform::toQString("typed\xB6") + platform::toQString("\xC8"));
}

TEST_F(View, ALongLineOnOneRowOfAWideViewEndsWhereItsTextEnds) {
    // Cut at its end, such a line is followed by an empty internal paragraph.
    view.resize(1600, view.height());
    QApplication::processEvents();
    std::string row;
    for (int i = 0; i < 50; ++i)
        row += "7E ";
    view.addLine(row);
    ASSERT_EQ(view.document()->blockCount(), 2);
    view.addLine("next");
    EXPECT_EQ(view.text(), row + "\r\nnext");
    // A lead byte joins its trail byte, and a break at the very end opens
    // no line.
    view.clear();
    view.appendToLastLine(row + "\xB6");
    view.appendToLastLine("\xC8\r");
    view.appendToLastLine("\nen");
    EXPECT_EQ(view.text(), row + ansi("度") + "\r\nen\r\n");
}

TEST_F(View, AScreenReaderReadsTheLogicalLineWithoutTheInternalCuts) {
    std::string line;
    for (int i = 0; i < 300; ++i) {
        view.appendToLastLine("7E ");
        line += "7E ";
        if (i % 50 == 49)
            view.document(); // a reader takes the appends in, and the line is cut
    }
    view.addLine("next");
    ASSERT_GT(view.document()->blockCount(), 3); // cut internally
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(a, nullptr);
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    const QString expected = QString::fromLatin1(line) + "\nnext";
    EXPECT_EQ(t->characterCount(), expected.size());
    EXPECT_EQ(t->text(0, t->characterCount()), expected);
    EXPECT_EQ(a->text(QAccessible::Value), expected);
    // Positions are the logical ones: a selection behind the cuts reads as
    // the user sees it.
    const int at = static_cast<int>(expected.indexOf("next"));
    t->setSelection(0, at - 6, at);
    int start = -1;
    int end = -1;
    t->selection(0, &start, &end);
    EXPECT_EQ(start, at - 6);
    EXPECT_EQ(end, at);
    EXPECT_EQ(t->text(start, end), "E 7E \n");
    EXPECT_EQ(t->cursorPosition(), at);
    int lineStart = -1;
    int lineEnd = -1;
    EXPECT_EQ(t->textAtOffset(10, QAccessible::LineBoundary, &lineStart, &lineEnd).trimmed(),
              QString::fromLatin1(line).trimmed());
}

// On-screen keyboards, dictation and test drivers edit the box through its
// accessible interface, at the positions it reads out: a cut inside a
// running line is no place of its own, and a break they bring is a line
// break.
TEST_F(View, AnAssistiveToolEditsAtTheLogicalPositionsAcrossInternalCuts) {
    std::string running;
    for (int i = 0; i < 200; ++i)
        running += i % 2 ? "7E " : "01 ";
    const QString line = QString::fromLatin1(running);
    auto fill = [&] {
        view.setText("");
        for (int i = 0; i < 200; ++i) {
            view.appendToLastLine(i % 2 ? "7E " : "01 ");
            if (i % 40 == 39)
                view.document(); // taken in piece by piece, and cut
        }
        view.addLine("next");
    };
    fill();
    // The logical positions of the internal cuts.
    std::vector<int> cuts;
    int joins = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        if (platform::rtf::continuesPrevious(b))
            cuts.push_back(b.position() - ++joins);
    ASSERT_GE(cuts.size(), 2u);
    const int cut = cuts[0];
    const int end = static_cast<int>(line.size()); // where "next" begins, less one
    struct Case {
        const char* name;
        int start, end;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"insert at a cut", cut, cut, "AB", line.left(cut) + "AB" + line.mid(cut) + "\nnext"},
        {"a break at a cut", cut, cut, "X\nY", line.left(cut) + "X\nY" + line.mid(cut) + "\nnext"},
        {"breaks of every kind inside a cut piece", cut + 4, cut + 4, "a\r\nb\rc",
         line.left(cut + 4) + "a\nb\nc" + line.mid(cut + 4) + "\nnext"},
        {"delete across cuts", cut - 2, cuts[1] + 2, "",
         line.left(cut - 2) + line.mid(cuts[1] + 2) + "\nnext"},
        {"delete from a cut to a cut", cut, cuts[1], "",
         line.left(cut) + line.mid(cuts[1]) + "\nnext"},
        {"delete from the start into a cut piece", 0, cut + 3, "", line.mid(cut + 3) + "\nnext"},
        {"delete a line break", end, end + 1, "", line + "next"},
        {"replace across a cut with lines", cut - 1, cut + 1, "1\n2",
         line.left(cut - 1) + "1\n2" + line.mid(cut + 1) + "\nnext"},
        {"set the whole text", 0, end + 5, "a\r\nb", "a\nb"},
        {"insert past the end", end + 100, end + 100, "!", line + "\nnext!"},
    };
    for (const Case& c : cases) {
        fill();
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
        QAccessibleEditableTextInterface* e = a->editableTextInterface();
        ASSERT_NE(e, nullptr) << c.name;
        if (c.text.isEmpty())
            e->deleteText(c.start, c.end);
        else if (c.start == c.end)
            e->insertText(c.start, c.text);
        else
            e->replaceText(c.start, c.end, c.text);
        EXPECT_EQ(view.logicalText(), c.expected) << c.name;
        EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), c.expected)
            << c.name;
        EXPECT_EQ(view.lineCount(), c.expected.count(QLatin1Char('\n')) + 1) << c.name;
        EXPECT_FALSE(platform::rtf::continuesPrevious(view.document()->begin())) << c.name;
        // One step of the user's: undo brings the text back as it was.
        view.undo();
        EXPECT_EQ(view.logicalText(), line + "\nnext") << c.name;
    }
}

TEST_F(View, AReadOnlyBoxTakesNoEditFromAnAssistiveTool) {
    view.setText("kept");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    QAccessibleEditableTextInterface* editable = a->editableTextInterface();
    ASSERT_NE(editable, nullptr);
    EXPECT_TRUE(a->state().editable);
    view.setReadOnly(true);
    EXPECT_EQ(a->editableTextInterface(), nullptr);
    EXPECT_TRUE(a->state().readOnly);
    EXPECT_FALSE(a->state().editable);
    // A tool that took the interface while the box was editable changes
    // nothing now.
    editable->insertText(0, "x");
    editable->deleteText(0, 2);
    editable->replaceText(0, 4, "gone");
    EXPECT_EQ(view.logicalText(), "kept");
    view.setReadOnly(false);
    EXPECT_NE(a->editableTextInterface(), nullptr);
}

// The view, copy and save keep a received NUL byte; the accessible text
// shows it as a visible character in its place, and what follows it.
TEST_F(View, AScreenReaderReadsPastAReceivedNulByte) {
    using namespace std::string_literals;
    view.addLine("A\0B"s);
    view.appendToLastLine("\0\0C"s);
    view.addLine("next");
    const QString logical = view.logicalText();
    ASSERT_EQ(logical, QString("A") + QChar(0) + "B" + QChar(0) + QChar(0) + "C\nnext");
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    QAccessibleTextInterface* t = a->textInterface();
    QString expected = logical;
    expected.replace(QChar(0), QChar(0x2400));
    EXPECT_EQ(t->characterCount(), logical.size());
    EXPECT_EQ(t->text(0, t->characterCount()), expected);
    EXPECT_EQ(a->text(QAccessible::Value), expected);
    EXPECT_EQ(t->text(5, 9), "C\nne");
    view.setSelection(3, 3);
    int start = -1;
    int end = -1;
    t->selection(0, &start, &end);
    EXPECT_EQ(t->text(start, end), QString(QChar(0x2400)) + QChar(0x2400) + "C");
    EXPECT_EQ(view.logicalText(), logical); // the text itself keeps its NULs
}

// A bounded box lays out only what it shows, and tells the height of the
// rest from its text. It shows, scrolls, places the caret and answers a
// click as a box laid out whole by Qt does, in the faces of both receiving
// windows.
TEST(BoundedView, ShowsAndAnswersAsABoxLaidOutWhole) {
    struct Case {
        const char* name;
        QFont font;
        std::function<void(RichEdit&, int)> slot; // what the line brings in a paint slot
        bool toldExactly; // the height of text not yet shown is told to the pixel
        QPalette palette = QPalette();
    };
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    QFont sans(QStringLiteral("Liberation Sans"));
    sans.setPixelSize(13);
    const auto hex = [](RichEdit& v, int) {
        for (int i = 0; i < 30; ++i)
            v.appendToLastLine(i % 11 == 5 ? "\xD6\xD0\xCE\xC4 41 " : "7E 01 A5 ");
    };
    // A line per append, as 逐行显示 shows them, of one to three rows.
    const auto hexLines = [](RichEdit& v, int slot) {
        for (int k = 0; k < 12; ++k) {
            std::string line;
            for (int i = 0; i < 1 + (slot * 7 + k * 5) % 80; ++i)
                line += i % 3 ? "7E " : "A5 ";
            v.addLine(line);
        }
    };
    const auto values = [](RichEdit& v, int slot) {
        for (int k = 1; k <= 16; ++k)
            v.addLine("\xB5\xDA" + std::to_string(k) + ansi("个参数=") + std::to_string(slot * k));
    };
    // More lines in one append than the view shows: most are never shown
    // before the heights are compared.
    const auto valueLines = [](RichEdit& v, int slot) {
        std::string lines;
        for (int k = 1; k <= 64; ++k)
            lines += "\xB5\xDA" + std::to_string(k) + ansi("个参数=") + std::to_string(slot * k) +
                     (k < 64 ? "\r\n" : "");
        v.addLine(lines);
    };
    const auto raw = [](RichEdit& v, int slot) {
        v.appendToLastLine("T=23.5C P=101.3kPa RH=45% ch07 OK " + std::to_string(slot) +
                           "\r\nabcdefgh\r\n");
        if (slot % 5 == 0)
            v.appendToLastLine(std::string(300, 'x') + "\r\n\r\n" + "tab\there\r\n");
    };
    QPalette coloured;
    coloured.setColor(QPalette::Text, QColor(20, 40, 200));
    coloured.setColor(QPalette::Base, QColor(255, 250, 205));
    const Case cases[] = {{"hex, portlook", song, hex, true},
                          {"hex in colours", song, hex, true, coloured},
                          {"hex lines", song, hexLines, true},
                          {"hex, chanpatrol", sans, hex, true},
                          {"values, chanpatrol", sans, values, true},
                          {"value lines in one append", sans, valueLines, true},
                          {"raw text", QFont(), raw, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichEdit rows;
        RichEdit whole;
        for (RichEdit* v : {&rows, &whole}) {
            v->setFont(c.font);
            v->setPalette(c.palette);
            showLikeTheView(*v);
        }
        boundAsTheView(rows);
        for (int slot = 0; slot < 40; ++slot) {
            c.slot(rows, slot);
            QTest::qWait(RichEdit::kPaintInterval + 2);
        }
        // The same paragraphs, cut where the bounded box cut its running
        // line (a cut starts a paragraph, and a row after a Chinese
        // character is taller unless a paragraph starts there).
        QTextCursor copy(whole.document());
        for (QTextBlock b = rows.document()->begin(); b.isValid(); b = b.next()) {
            if (b != rows.document()->begin())
                copy.insertBlock(b.blockFormat());
            copy.setBlockFormat(b.blockFormat());
            copy.insertText(b.text());
        }
        whole.setSelection(static_cast<int>(whole.logicalText().size()), 0);
        QTest::qWait(50);
        ASSERT_EQ(rows.text(), whole.text());
        ASSERT_EQ(rows.document()->blockCount(), whole.document()->blockCount());
        const auto height = [](RichEdit& v) {
            return v.document()->documentLayout()->documentSize().height();
        };
        if (c.toldExactly) {
            EXPECT_EQ(height(rows), height(whole)) << "before all is laid out";
        }
        EXPECT_EQ(rows.verticalScrollBar()->value(), whole.verticalScrollBar()->value());
        EXPECT_EQ(shown(rows), shown(whole)) << "at the newest text";
        for (RichEdit* v : {&rows, &whole})
            v->verticalScrollBar()->setValue(0);
        QTest::qWait(20);
        EXPECT_EQ(shown(rows), shown(whole)) << "at the top";
        const int end = static_cast<int>(rows.logicalText().size());
        for (const int at : {0, 7, end / 3, end / 2, end - 1, end}) {
            for (RichEdit* v : {&rows, &whole})
                v->setSelection(at, std::min(40, end - at));
            QTest::qWait(20);
            EXPECT_EQ(rows.verticalScrollBar()->value(), whole.verticalScrollBar()->value()) << at;
            EXPECT_EQ(rows.cursorRect(), whole.cursorRect()) << at;
            EXPECT_EQ(shown(rows), shown(whole)) << "selected from " << at;
            // Clicks inside a row: on the border of two rows, Qt's answer
            // depends on whether a paragraph ends there, and the boxes cut
            // their running lines in their own paint slots.
            const int row = whole.cursorRect().center().y();
            // Where in the text a click lands, as the box counts it.
            const auto clicked = [](RichEdit& v, QPoint p) {
                const QTextCursor c = v.cursorForPosition(p);
                v.setTextCursor(c);
                return v.selStart();
            };
            for (const QPoint p : {QPoint(10, row), QPoint(60, row), QPoint(150, row)})
                EXPECT_EQ(clicked(rows, p), clicked(whole, p))
                    << at << " clicked at " << p.x() << "," << p.y();
        }
        if (c.toldExactly) {
            // A wider window: every paragraph is told again at the new width.
            for (RichEdit* v : {&rows, &whole})
                v->resize(300, 341);
            QTest::qWait(20);
            EXPECT_EQ(height(rows), height(whole)) << "wider";
            EXPECT_EQ(rows.verticalScrollBar()->value(), whole.verticalScrollBar()->value());
            EXPECT_EQ(shown(rows), shown(whole)) << "wider";
        }
        for (QTextBlock b = rows.document()->begin(); b.isValid(); b = b.next())
            rows.document()->documentLayout()->blockBoundingRect(b);
        QTest::qWait(20);
        EXPECT_EQ(height(rows), height(whole)) << "all laid out";
    }
}

// What only Qt's layout lays out (pasted tables, lists, pictures) shows in a
// bounded box as in any other once it comes in.
TEST(BoundedView, ShowsPastedTablesListsAndPicturesAsAnyBoxDoes) {
    RichEdit rows;
    RichEdit whole;
    QImage picture(30, 20, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (RichEdit* v : {&rows, &whole}) {
        showLikeTheView(*v);
        v->addLine("01 03 04 12 34 FF FE 7E F5 ");
    }
    boundAsTheView(rows);
    for (RichEdit* v : {&rows, &whole}) {
        QTextCursor c(v->document());
        c.movePosition(QTextCursor::End);
        QTextTable* table = c.insertTable(2, 2);
        table->cellAt(1, 1).firstCursorPosition().insertText(QStringLiteral("cell"));
        c.movePosition(QTextCursor::End);
        c.insertList(QTextListFormat::ListDisc);
        c.insertText(QStringLiteral("item"));
        v->document()->addResource(QTextDocument::ImageResource, QUrl("picture"), picture);
        c.insertBlock();
        c.insertImage(QStringLiteral("picture"));
    }
    QTest::qWait(50);
    EXPECT_EQ(shown(rows), shown(whole));
    EXPECT_EQ(rows.document()->documentLayout()->documentSize(),
              whole.document()->documentLayout()->documentSize());
    rows.addLine("7E");
    whole.addLine("7E");
    QTest::qWait(50);
    EXPECT_EQ(shown(rows), shown(whole));
    // Cleared (as every send clears the receive view), it lays out only
    // what it shows again.
    const auto laysOutWhatItShows = [&rows] {
        return dynamic_cast<platform::RowLayout*>(rows.document()->documentLayout()) != nullptr;
    };
    EXPECT_FALSE(laysOutWhatItShows());
    rows.clear();
    rows.addLine("01 03 ");
    QTest::qWait(50);
    EXPECT_TRUE(laysOutWhatItShows());
}

// A running line received in small events, cut into paragraphs as it comes
// in, between two short lines; and a box of the same text that holds the
// line in one paragraph.
struct RunningLine {
    const char* name;
    QFont font;
    bool bounded;
    const char* event; // what each receive event brings
};

void PrintTo(const RunningLine& c, std::ostream* os) {
    *os << c.name;
}

struct RunningLines : ::testing::TestWithParam<RunningLine> {
    RunningLines() {
        for (RichEdit* v : {&line, &whole}) {
            v->setFont(GetParam().font);
            showLikeTheView(*v);
        }
        if (GetParam().bounded)
            boundAsTheView(line);
        line.addLine("first");
        line.addLine(GetParam().event);
        for (int slot = 0; slot < 40; ++slot) {
            for (int i = 0; i < 10; ++i)
                line.appendToLastLine(GetParam().event);
            QTest::qWait(RichEdit::kPaintInterval + 2);
        }
        line.addLine("last");
        whole.setText(line.text());
        running = line.logicalText().section(QLatin1Char('\n'), 1, 1);
        // Where the first internal paragraph ends.
        cut = line.document()->begin().next().next().position() - 1;
        QTest::qWait(20);
    }
    // Each box in turn, left as it stands without the focus (and so
    // without a caret, whose blink each box has of its own).
    void both(const std::function<void(RichEdit&)>& act) {
        for (RichEdit* v : {&line, &whole}) {
            act(*v);
            QTest::qWait(20);
            v->clearFocus();
        }
        QTest::qWait(20);
    }
    void expectSameLook(const std::string& what) {
        EXPECT_EQ(line.verticalScrollBar()->value(), whole.verticalScrollBar()->value()) << what;
        EXPECT_EQ(difference(shown(line), shown(whole)), "") << what;
    }
    RichEdit line;
    RichEdit whole;
    QString running; // the running line
    int cut = 0;
};

// Keys and clicks as a user gives them: through the X server on a desktop,
// as events of the window system offscreen.
void pressSelectAll(RichEdit& v) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(testinput::activate(&v));
        v.setFocus();
        ASSERT_TRUE(testinput::keys({"ctrl+a"}));
    } else {
        QTest::keyClick(&v, Qt::Key_A, Qt::ControlModifier);
    }
}

void clickThreeTimes(RichEdit& v, QPoint at) {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        ASSERT_TRUE(testinput::activate(&v));
        testinput::clickAt(v.viewport()->mapToGlobal(at), 1, 3);
    } else {
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseClick(v.viewport(), Qt::LeftButton, {}, at);
    }
}

// Selected all or in part, the line shows its selection as the line in one
// paragraph does: the highlight goes on at each internal cut as at the end
// of any other row.
TEST_P(RunningLines, ShowTheirSelectionAsTheLineInOneParagraph) {
    ASSERT_EQ(whole.document()->blockCount(), 3);
    ASSERT_GT(line.document()->blockCount(), 6) << "cut";
    both(pressSelectAll);
    ASSERT_EQ(line.selLength(), line.logicalText().size());
    both([](RichEdit& v) { v.verticalScrollBar()->setValue(0); });
    expectSameLook("all, at the top");
    both(
        [](RichEdit& v) { v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum() / 2); });
    expectSameLook("all, in the middle");
    // From inside one row to inside another, over cuts; to a cut, from it,
    // and over it.
    for (const auto& [from, length] :
         {std::pair{20, 700}, std::pair{cut - 5, 5}, std::pair{cut, 9}, std::pair{cut - 1, 2}}) {
        both([from = from, length = length](RichEdit& v) {
            v.setSelection(from, length);
            v.verticalScrollBar()->setValue(0);
        });
        expectSameLook("from " + std::to_string(from) + ", " + std::to_string(length));
    }
}

// Three clicks on a running line select all of it, as on the line in one
// paragraph: from its start to the start of the next line. Copied, it is
// the line.
TEST_P(RunningLines, SelectAllOfTheLineOnThreeClicks) {
    // On the row where the first cut is, and on a row further down.
    for (const int at : {cut - 3, cut + 200}) {
        SCOPED_TRACE(at);
        both([](RichEdit& v) { v.verticalScrollBar()->setValue(0); });
        QTextCursor place(whole.document());
        place.setPosition(at);
        const QPoint p = whole.cursorRect(place).center();
        both([p](RichEdit& v) { clickThreeTimes(v, p); });
        EXPECT_EQ(whole.selStart(), 6) << "as Qt selects a paragraph";
        EXPECT_EQ(whole.selLength(), running.size() + 1);
        EXPECT_EQ(line.selStart(), whole.selStart());
        EXPECT_EQ(line.selLength(), whole.selLength());
        expectSameLook("three clicks");
        line.copy();
        EXPECT_TRUE(QApplication::clipboard()->text() == running + QLatin1Char('\n'))
            << QApplication::clipboard()->text().size() << " characters copied";
    }
    // A drag on from the third click goes on by whole lines.
    both([](RichEdit& v) { v.verticalScrollBar()->setValue(0); });
    QTextCursor place(whole.document());
    place.setPosition(cut + 40);
    const QPoint p = whole.cursorRect(place).center();
    both([p](RichEdit& v) {
        QTest::mouseDClick(v.viewport(), Qt::LeftButton, {}, p);
        QTest::mousePress(v.viewport(), Qt::LeftButton, {}, p);
        // Up above the view: the third click scrolled to the end of the
        // selection.
        const QPoint to(p.x(), v.cursorRect(QTextCursor(v.document())).center().y());
        QMouseEvent move(QEvent::MouseMove, to, v.viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(v.viewport(), &move);
        QTest::mouseRelease(v.viewport(), Qt::LeftButton, {}, to);
    });
    EXPECT_EQ(whole.selStart(), 0);
    EXPECT_EQ(whole.selLength(), running.size() + 7);
    EXPECT_EQ(line.selStart(), whole.selStart());
    EXPECT_EQ(line.selLength(), whole.selLength());
}

// In the faces of portlook's and chanpatrol's views; in a face of advances
// in fractions of a pixel, where the highlight's ends fall inside pixels;
// text that is not hexadecimal; and a box with Qt's own layout.
INSTANTIATE_TEST_SUITE_P(
    , RunningLines,
    ::testing::Values(
        RunningLine{"HexPortlook", platform::ui::framesFont(ansi("宋体"), 12), true, "7E 01 A5 "},
        RunningLine{"HexChanpatrol", platform::ui::framesFont(ansi("MS Sans Serif"), 13), true,
                    "7E 01 A5 "},
        RunningLine{"HexInFractions", QFont(QStringLiteral("Liberation Sans"), 10), true,
                    "7E 01 A5 "},
        RunningLine{"RawText", QFont(), true, "P=101.3kPa ok "},
        RunningLine{"HexUnbounded", platform::ui::framesFont(ansi("宋体"), 12), false,
                    "7E 01 A5 "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(View, ABoundedBoxDropsItsOldestTextInChunksAndAnUnboundedOneNothing) {
    // Lines: the oldest whole lines go.
    view.setBound(0, 100);
    for (int i = 0; i < 1000; ++i)
        view.addLine("line " + std::to_string(i));
    EXPECT_LE(view.lineCount(), 100);
    EXPECT_GE(view.lineCount(), 100 / 8 * RichEdit::kTrimToEighths - 1);
    EXPECT_EQ(view.line(view.lineCount() - 1), "line 999");
    EXPECT_EQ(view.line(0).rfind("line ", 0), 0u);
    // One running line: its oldest part goes, the newest text stays whole.
    view.clear();
    view.setBound(3000, 0);
    std::string all;
    int trims = 0;
    int before = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string piece = std::to_string(i % 10) + "E ";
        view.appendToLastLine(piece);
        all += piece;
        const int size = view.document()->characterCount();
        EXPECT_LE(size, 3000);
        trims += size < before;
        before = size;
    }
    EXPECT_EQ(view.lineCount(), 1);
    const std::string shown = view.text();
    EXPECT_EQ(all.substr(all.size() - shown.size()), shown);
    // In chunks of what the trim drops, not at every append.
    EXPECT_GT(trims, 0);
    EXPECT_LE(trims, (4000 * 3 - 3000) / (3000 / 8 * (8 - RichEdit::kTrimToEighths)) + 2);
    EXPECT_FALSE(platform::rtf::continuesPrevious(view.document()->begin()));
    // Unbounded, as the send area is: nothing is ever dropped.
    RichEdit send;
    for (int i = 0; i < 5000; ++i)
        send.addLine("0123456789");
    EXPECT_EQ(send.lineCount(), 5000);
}

// Qt says nothing of what the boxes do with it, up to the program's exit: a
// box that reached into a part of Qt that this Qt no longer has would be
// told so. The boxes run in a program of their own (this one again), whose
// every word on its error stream is Qt's.
TEST(Boxes, MakeQtWarnOfNothingFromStartThroughAFloodToClose) {
    if (qEnvironmentVariableIsSet("RICHEDIT_TEST_ALONE")) {
        auto bounded = std::make_unique<RichEdit>();
        auto whole = std::make_unique<RichEdit>();
        showAsTheView(*bounded);
        showLikeTheView(*whole);
        bounded->setBound(6000, 60); // trims several times
        for (int slot = 0; slot < 30; ++slot) {
            for (RichEdit* v : {bounded.get(), whole.get()}) {
                for (int i = 0; i < 40; ++i)
                    v->appendToLastLine(i % 9 == 4 ? "\xD6\xD0 41 " : "7E 01 A5 ");
                v->addLine("T=23.5C P=101.3kPa " + std::to_string(slot));
            }
            if (slot == 15)
                for (RichEdit* v : {bounded.get(), whole.get()})
                    v->resize(300, 200);
            QTest::qWait(RichEdit::kPaintInterval + 2);
        }
        for (RichEdit* v : {bounded.get(), whole.get()}) {
            v->selectAll();
            v->verticalScrollBar()->setValue(0);
        }
        QTest::qWait(20);
        bounded->clear();
        QTest::qWait(20);
        return;
    }
    QTemporaryDir runtime; // Qt's own place for run-time files, private
    ASSERT_TRUE(runtime.isValid());
    QFile::setPermissions(runtime.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("RICHEDIT_TEST_ALONE"), QStringLiteral("1"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    QProcess alone;
    alone.setProcessEnvironment(env);
    alone.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=Boxes.MakeQtWarnOfNothingFromStartThroughAFloodToClose")});
    ASSERT_TRUE(alone.waitForFinished(120000));
    EXPECT_EQ(alone.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(alone.exitCode(), 0) << alone.readAllStandardOutput().toStdString();
    EXPECT_EQ(alone.readAllStandardError().toStdString(), "");
}

// The receive view where portlook's window has it.
struct ViewInAWindow : ::testing::Test {
    ViewInAWindow() {
        boundAsTheView(view);
        window.resize(670, 490);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.setGeometry(152, 8, 225, 341);
        window.show();
    }
    QWidget window;
    RichEdit view{&window};
};

// What the window puts on the screen is the view as it stands, after scrolls
// of a row, of more than the view holds, and back to the top.
TEST_F(ViewInAWindow, TheScreenShowsTheViewAfterEveryScroll) {
    QWidget* port = view.viewport();
    const auto onScreen = [&] {
        const QPoint at = port->mapTo(&window, QPoint(0, 0));
        return window.screen()
            ->grabWindow(window.winId(), at.x(), at.y(), port->width(), port->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // After the paint slots that scroll, and within a while on a slow
    // machine (before them, new text below the view shows nowhere).
    const auto expect = [&](const char* what) {
        QTest::qWait(3 * RichEdit::kPaintInterval);
        const auto shows = [&] {
            return onScreen() == port->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        EXPECT_TRUE(QTest::qWaitFor(shows, 2000)) << what;
    };
    int line = 0;
    const auto add = [&](int lines) {
        for (int i = 0; i < lines; ++i)
            view.addLine("01 03 04 12 34 FF FE 7E F5 " + std::to_string(line++));
    };
    add(40);
    expect("a page and more");
    add(1);
    expect("a row on");
    add(60);
    expect("more than a page on");
    view.verticalScrollBar()->setValue(0);
    expect("back at the top");
    view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    expect("a step down");
}

// Rows drawn from pictures go only where the view shows: not over a widget
// that stands over part of it, nor past its edges when a row stands half
// out of it.
TEST_F(ViewInAWindow, RowsOfHexadecimalTextPaintOnlyWhereTheViewShows) {
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    view.setFont(song);
    QPalette red;
    red.setColor(QPalette::Window, Qt::red);
    QWidget* port = view.viewport();
    const QPoint at = port->mapTo(&window, QPoint(0, 0));
    // Over the middle of the view, and over its top edge.
    const QRect covered[] = {QRect(at + QPoint(30, 60), QSize(80, 23)),
                             QRect(at + QPoint(-4, -4), QSize(port->width() + 8, 9))};
    std::vector<std::unique_ptr<QWidget>> covers;
    for (const QRect& r : covered) {
        covers.push_back(std::make_unique<QWidget>(&window));
        covers.back()->setPalette(red);
        covers.back()->setAutoFillBackground(true);
        covers.back()->setGeometry(r);
        covers.back()->show();
        covers.back()->raise();
    }
    const auto allRed = [&] {
        for (const QRect& r : covered) {
            const QImage shot =
                window.screen()
                    ->grabWindow(window.winId(), r.x(), r.y(), r.width(), r.height())
                    .toImage()
                    .convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < shot.height(); ++y)
                for (int x = 0; x < shot.width(); ++x)
                    if (shot.pixel(x, y) != QColor(Qt::red).rgb())
                        return false;
        }
        return true;
    };
    for (int i = 0; i < 60; ++i)
        view.addLine("01 03 04 12 34 FF FE 7E F5 A0 0B 7E 01 A5");
    QTest::qWait(3 * RichEdit::kPaintInterval);
    EXPECT_TRUE(QTest::qWaitFor(allRed, 2000)) << "at the newest text";
    // A row cut by the top edge, repainted on its own.
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2 + 5);
    QTest::qWait(3 * RichEdit::kPaintInterval);
    EXPECT_TRUE(QTest::qWaitFor(allRed, 2000)) << "scrolled";
    port->update(QRect(0, 0, port->width(), 40));
    QTest::qWait(3 * RichEdit::kPaintInterval);
    EXPECT_TRUE(QTest::qWaitFor(allRed, 2000)) << "its top repainted";
}

TEST_F(ViewInAWindow, AppendsPaintAtTheScreensPaceAndEndScrolledToTheNewestText) {
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            // A repaint of the view; the strip a scroll uncovers can come as
            // a paint event of its own, with the same pass.
            if (e->type() == QEvent::Paint && static_cast<QPaintEvent*>(e)->rect().height() > 100)
                ++count;
            return false;
        }
    } paints;
    view.viewport()->installEventFilter(&paints);
    QTest::qWait(50);
    paints.count = 0;
    QElapsedTimer clock;
    clock.start();
    int appends = 0;
    while (clock.elapsed() < 400) {
        view.addLine("01 03 04 12 34 FF FE 7E F5 " + std::to_string(appends++));
        QTest::qWait(1);
    }
    const qint64 ms = clock.elapsed();
    QTest::qWait(200);
    EXPECT_GT(appends, paints.count);
    EXPECT_LE(paints.count, ms / RichEdit::kPaintInterval + 5);
    EXPECT_GE(paints.count, 1);
    EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(view.textCursor().position(), view.document()->characterCount() - 1);
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect())) << "the newest line in view";
}

// What comes after a view's paint slot and before the window paints (a
// handler that adds a value line per channel) goes in with one edit, just
// before the paint, and shows in it.
TEST_F(ViewInAWindow, AppendsBetweenASlotAndItsPaintGoInAsOneEdit) {
    QTest::qWait(50);
    QTextDocument* doc = view.QTextEdit::document(); // as the view has taken it
    int edits = 0;
    QObject::connect(doc, &QTextDocument::contentsChange, [&] { ++edits; });
    view.addLine("first");
    struct BeforePaint : QObject {
        std::function<void()> run;
        QTextDocument* doc = nullptr;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::UpdateRequest && run &&
                doc->toPlainText().contains(QLatin1String("first")))
                std::exchange(run, nullptr)();
            return false;
        }
    } before;
    int editsBefore = -1;
    before.doc = doc;
    before.run = [&] {
        editsBefore = edits;
        for (int channel = 1; channel <= 16; ++channel)
            view.addLine("channel " + std::to_string(channel));
    };
    window.installEventFilter(&before); // after the view's own: runs first
    QTest::qWait(100);
    ASSERT_GE(editsBefore, 0) << "the window painted after the slot";
    EXPECT_EQ(edits - editsBefore, 1);
    EXPECT_TRUE(doc->toPlainText().endsWith(QLatin1String("channel 16")));
    EXPECT_TRUE(view.viewport()->rect().contains(view.cursorRect()));
}

TEST_F(View, ScrollBarsShowWhatAFreshlyDrawnBarShows) {
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    const auto fresh = [](const QScrollBar* bar) {
        QScrollBar drawn(bar->orientation());
        drawn.setRange(bar->minimum(), bar->maximum());
        drawn.setPageStep(bar->pageStep());
        drawn.setValue(bar->value());
        drawn.setEnabled(bar->isEnabled());
        drawn.resize(bar->size());
        return drawn.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    const auto shown = [](QScrollBar* bar) {
        return bar->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    for (int i = 0; i < 300; ++i) {
        view.addLine("01 03 04 12 34 FF " + std::to_string(i));
        if (i % 30 == 0)
            QTest::qWait(20); // paint slots come and go meanwhile
    }
    QTest::qWait(50);
    QScrollBar* bar = view.verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(shown(bar), fresh(bar));
    EXPECT_EQ(shown(view.horizontalScrollBar()), fresh(view.horizontalScrollBar()));
    // A handle that moves is drawn where it now stands.
    bar->setValue(bar->minimum());
    EXPECT_EQ(shown(bar), fresh(bar));
    view.addLine("more"); // scrolls back to the newest text
    QTest::qWait(50);
    EXPECT_GT(bar->value(), bar->maximum() / 2);
    EXPECT_EQ(shown(bar), fresh(bar));
}

// The newest text keeps the glyphs its layout shaped until its paint; what
// went out of view lets them go. The view paints what its text laid out
// afresh paints, and keeps glyphs for little more than it shows: in a bounded
// box, and in one of Qt's own layout, which keeps them only where this Qt is
// seen to let them go again.
TEST(Views, PaintWhatTheirTextLaidOutAfreshPaintsAndKeepGlyphsOnlyNearWhatTheyShow) {
    const bool plain = qEnvironmentVariableIntValue("RICHEDIT_PLAIN_QT") != 0;
    for (const bool bounded : {true, false}) {
        SCOPED_TRACE(bounded ? "bounded" : "Qt's layout");
        RichEdit view;
        if (bounded)
            boundAsTheView(view);
        showLikeTheView(view);
        view.setReadOnly(true);
        for (int slot = 0; slot < 100; ++slot) {
            for (int i = 0; i < 20; ++i)
                view.appendToLastLine(i % 7 == 3 ? "\xD6\xD0\xCE\xC4 41 " : "7E 01 A5 ");
            if (slot % 10 == 9)
                view.addLine("line " + std::to_string(slot));
            QTest::qWait(RichEdit::kPaintInterval + 2);
        }
        QTest::qWait(50);
        int blocks = 0;
        int kept = 0;
        for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next()) {
            ++blocks;
            kept += b.layout()->cacheEnabled() ? 1 : 0;
        }
        const int rows = view.viewport()->height() / view.fontMetrics().lineSpacing() + 2;
        if (bounded) {
            EXPECT_GT(kept, 0);
        } else if (plain) {
            EXPECT_EQ(kept, 0);
        }
        EXPECT_LE(kept, 2 * rows) << "of " << blocks << " blocks";
        ASSERT_GT(blocks, 4 * rows);

        // The same blocks shaped and laid out afresh paint the same, here
        // and where the glyphs went.
        const QImage before = shown(view);
        const int at = view.verticalScrollBar()->value();
        view.verticalScrollBar()->setValue(0);
        QTest::qWait(20);
        const QImage top = shown(view);
        view.document()->markContentsDirty(0, view.document()->characterCount());
        QTest::qWait(50);
        EXPECT_EQ(shown(view), top) << "at the top";
        view.verticalScrollBar()->setValue(at);
        QTest::qWait(20);
        ASSERT_EQ(view.verticalScrollBar()->value(), at);
        EXPECT_EQ(shown(view), before);
    }
}

} // namespace

// ---------------------------------------------------------------- loading and saving files

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Files : View {
    QString write(const QByteArray& content, const QString& name = QStringLiteral("in.rtf")) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return file.fileName();
    }
    QByteArray read(const QString& name) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

// Runs body in a child process and returns its exit code, so that limits and
// identities set there do not touch the test.
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        try {
            code = body();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Files, ALongLoadedLineComesOutWholeAndWrapsAsOneParagraphWould) {
    std::string packed, blanks, chinese;
    for (int i = 0; i < 400; ++i) {
        packed += i % 2 ? "01234567" : "89ABCDEF";
        blanks += "01 03 7E ";
        chinese += i % 4 ? "" : ansi("第1个参数=4660;");
    }
    const std::string shapes[] = {packed, blanks, chinese + "\r\n" + packed + "\r\n"};
    for (const std::string& text : shapes) {
        SCOPED_TRACE(text.substr(0, 20));
        view.loadFromFile(write(QByteArray::fromStdString(text), "in.txt"));
        EXPECT_EQ(view.text(), text);
        EXPECT_GT(view.document()->blockCount(), 2) << "cut into paragraphs";
        RichEdit whole;
        showAsTheView(whole);
        whole.setText(text);
        EXPECT_EQ(visualLines(view), visualLines(whole));
        EXPECT_EQ(view.lineCount(), whole.lineCount());
        // Saved and loaded again, the cuts are no line breaks.
        const QString saved = dir.filePath("saved.rtf");
        view.saveToFile(saved);
        EXPECT_EQ(QByteArray(read("saved.rtf")).count("\\par\r\n"),
                  static_cast<qsizetype>(whole.document()->blockCount() - 1));
        RichEdit loaded;
        loaded.loadFromFile(saved);
        EXPECT_EQ(loaded.text(), text);
    }

    // Format runs of one long paragraph wrap as they would uncut.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil Sans;}}\\pard ";
    RichEdit whole;
    showAsTheView(whole);
    QTextCursor c(whole.document());
    c.beginEditBlock();
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        const int size = 8 + i % 5 * 4;
        rtf += "\\fs" + QByteArray::number(size * 2) + (i % 3 ? "\\b0" : "\\b") + " 7E" +
               QByteArray(i % 7 ? "" : " ");
        QTextCharFormat f;
        f.setFontPointSize(size);
        f.setFontWeight(i % 3 ? QFont::Normal : QFont::Bold);
        c.insertText(i % 7 ? "7E" : "7E ", f);
        expected += i % 7 ? "7E" : "7E ";
    }
    c.endEditBlock();
    view.loadFromFile(write(rtf + "}"));
    EXPECT_EQ(view.text(), expected);
    EXPECT_GT(view.document()->blockCount(), 3);
    EXPECT_EQ(visualLines(view), visualLines(whole));
}

TEST_F(Files, BinaryDataInRtfIsSkippedNotReadAsText) {
    struct Case {
        QByteArray content;
        std::string text;
    };
    const Case cases[] = {
        {QByteArray("{\\rtf1 A\\bin5 {\\}\0\xff"
                    "B}",
                    21),
         "AB"},
        {"{\\rtf1 A{\\*\\shppict{\\pict\\bin4 }}{\\}}B}", "AB"},
        // After a Unicode escape the binary data is the one skipped character.
        {"{\\rtf1 \\u8364\\bin2 xyB}", ansi("€B")},
        {"{\\rtf1 A\\bin99 xyz", "A"},
        {"{\\rtf1 A\\bin-3 B}", "AB"},
    };
    for (const Case& c : cases) {
        view.loadFromFile(write(c.content));
        EXPECT_EQ(view.text(), c.text) << c.content.constData();
    }
}

TEST_F(Files, FontsAreFoundByTheirIndexWithTheirCodePages) {
    view.loadFromFile(
        write("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f7\\fcharset0 Alpha;}{\\f3\\fcharset136 Beta;}"
              "{\\f7\\fcharset134 Gamma;}}\\f3 \\'a4\\'a4\\f7 \\'d6\\'d0\\f9 x}"));
    EXPECT_EQ(view.text(), ansi("中中x"));
    const QTextBlock block = view.document()->begin();
    QStringList families;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        families << it.fragment().charFormat().fontFamilies().toStringList().join(',');
    // The later entry of an index replaces the earlier; an unknown index
    // keeps the font.
    EXPECT_EQ(families, (QStringList{"Beta", "Gamma"}));
}

// A saved view names the face its text is in, the one the window was
// designed with, and leaves it to each reader to find what stands in for it
// there; read back here, it is drawn in the same face as before.
TEST_F(Files, ASavedViewNamesTheFaceItsTextIsInNotTheOneThatStandsInForIt) {
    const QFont song = platform::ui::framesFont(ansi("宋体"), 12);
    view.setFont(song);
    view.appendToLastLine("7E 01 ");
    view.addLine(ansi("第1个"));
    view.saveToFile(dir.filePath("view.rtf"));
    EXPECT_EQ(read("view.rtf").toStdString(),
              std::string("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                          "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18 7E 01 \\par\r\n"
                          "\\'b5\\'da1\\'b8\\'f6\r\n}\r\n"));
    RichEdit loaded;
    loaded.loadFromFile(dir.filePath("view.rtf"));
    const QTextCharFormat format = loaded.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(QFontInfo(format.font()).family(), QFontInfo(song).family());
}

TEST_F(Files, FontNamesKeepTheirUnicodeEscapesSemicolonsAndTabsThroughASave) {
    auto families = [](const RichEdit& v) {
        QStringList names;
        for (auto it = v.document()->begin().begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().fontFamilies().toStringList().join(',');
        return names;
    };
    // A character the code page lacks is escaped, its stand-in skipped; a
    // ';' or a tab is part of the name.
    view.loadFromFile(
        write("{\\rtf1\\ansicpg936{\\fonttbl{\\f0\\fcharset134  A\\u20320?\\u-3?B\\'3bC\tD ;}"
              "{\\f1\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 x\\f1 y}"));
    const QStringList loaded{QString::fromUtf8("A你\uFFFDB;C\tD"), QString::fromUtf8("宋体")};
    EXPECT_EQ(families(view), loaded);
    view.saveToFile(dir.filePath("saved.rtf"));
    RichEdit again;
    again.loadFromFile(dir.filePath("saved.rtf"));
    EXPECT_EQ(families(again), loaded);
}

TEST_F(Files, ColoursAreFoundByTheirTableEntryAndSurviveASave) {
    // Entry 0 is the empty one before the table's first ';'.
    view.loadFromFile(write("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
                            "a\\cf1 b\\cf2 c\\cf0 d\\cf7 e}"));
    auto colours = [](const RichEdit& v) {
        QStringList names;
        for (auto it = v.document()->begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            names << it.fragment().text() + "=" +
                         (f.hasProperty(QTextFormat::ForegroundBrush)
                              ? f.foreground().color().name()
                              : QString("auto"));
        }
        return names;
    };
    const QStringList loaded{"a=auto", "b=#ff0000", "c=#008000", "de=auto"};
    EXPECT_EQ(colours(view), loaded);
    view.saveToFile(dir.filePath("saved.rtf"));
    RichEdit again;
    again.loadFromFile(dir.filePath("saved.rtf"));
    EXPECT_EQ(colours(again), loaded);
}

TEST_F(Files, ASaveThatFailsLeavesTheOldFileWhole) {
    const QByteArray old = "{\\rtf1 the old content that must survive}";
    const QString path = write(old, "view.txt");
    view.setText("01 03 00 00 00 01 84 0A");
    // The file size limit makes the writes fail as a full disk does.
    const int code = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            view.saveToFile(path);
        } catch (const platform::StreamError& e) {
            return e.message() == "Failed to Save Stream" ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(read("view.txt"), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"view.txt"}) << "no leftovers";

    // A save that succeeds replaces the content and keeps the permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    view.saveToFile(path);
    EXPECT_TRUE(read("view.txt").startsWith("{\\rtf1\\ansi"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"view.txt"});

    // Through a link the file it points to is replaced; the link stays.
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    view.setText("through the link");
    view.saveToFile(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), "through the link");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{"link.txt", "view.txt"}));

    // A device is written in place, never replaced by a file.
    if (QFile::exists("/dev/full")) {
        EXPECT_THROW(view.saveToFile("/dev/full"), platform::StreamError);
        struct stat device = {};
        ASSERT_EQ(::stat("/dev/full", &device), 0);
        EXPECT_TRUE(S_ISCHR(device.st_mode));
    }
}

TEST_F(Files, ASaveOnAFullFileSystemLeavesTheOldFileWhole) {
    const QString folder = dir.filePath("small");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/view.txt";
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "01 03 00 00 00 01 84 0A\r\n";
    view.setText(text);
    // In a mount namespace of its own, so the small file system goes with
    // the child. Where that cannot be had (no privilege; a chroot, whose /
    // is no mount point) the child says which step failed, and why.
    int why[2];
    ASSERT_EQ(::pipe(why), 0);
    const int code = inChild([&] {
        ::close(why[0]);
        const QByteArray native = QFile::encodeName(folder);
        const auto refused = [&](const char* step) {
            const std::string text = std::string(step) + ": " + std::strerror(errno);
            [[maybe_unused]] const ssize_t n = ::write(why[1], text.data(), text.size());
            return 77;
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return refused("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return refused("making / private");
        if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0)
            return refused("mounting a tmpfs");
        const QByteArray old = "{\\rtf1 the old view}";
        QFile file(path);
        QFile fill(folder + "/fill");
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() ||
            !fill.open(QIODevice::WriteOnly) || fill.write(QByteArray(48 * 1024, 0)) <= 0)
            return 3;
        file.close();
        fill.close();
        try {
            view.saveToFile(path);
            return 4;
        } catch (const platform::StreamError& e) {
            if (e.message() != "Failed to Save Stream")
                return 5;
        }
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != old)
            return 6;
        if (QDir(folder).entryList(QDir::Files) != QStringList({"fill", "view.txt"}))
            return 7;
        // With room again the same save goes through.
        fill.remove();
        view.saveToFile(path);
        RichEdit loaded;
        loaded.loadFromFile(path);
        return loaded.text() == text ? 0 : 8;
    });
    ::close(why[1]);
    std::string reason(256, '\0');
    reason.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, ::read(why[0], reason.data(), reason.size()))));
    ::close(why[0]);
    if (code == 77)
        GTEST_SKIP() << "no small file system can be mounted here: " << reason;
    EXPECT_EQ(code, 0);
}

TEST_F(Files, AFolderThatRefusesNewFilesIsWrittenInPlace) {
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/view.txt";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
    QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    view.setText("new");
    // As a user who may write the file but not the folder.
    const int code = inChild([&] {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 3;
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            return 4; // the folder would take new files
        view.saveToFile(path);
        return 0;
    });
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    if (code == 4)
        GTEST_SKIP() << "no user here that a folder refuses";
    EXPECT_EQ(code, 0);
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), "new");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"view.txt"});
}

} // namespace
