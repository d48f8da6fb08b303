#include "richedit/richedit.h"
#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

#include <random>

namespace {

using platform::ansi;
using platform::RichEdit;

struct View : ::testing::Test {
    View() {
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(225, 341);
        view.show();
    }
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
    whole.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    whole.resize(225, 341);
    whole.show();
    whole.setText(view.text());
    auto visualLines = [](RichEdit& v) {
        int n = 0;
        for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next()) {
            v.document()->documentLayout()->blockBoundingRect(b);
            n += b.layout()->lineCount();
        }
        return n;
    };
    EXPECT_EQ(visualLines(view), visualLines(whole));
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

TEST_F(View, AScreenReaderReadsTheLogicalLineWithoutTheInternalCuts) {
    std::string line;
    for (int i = 0; i < 300; ++i) {
        view.appendToLastLine("7E ");
        line += "7E ";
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

TEST_F(View, ABoundedBoxDropsItsOldestTextInChunksAndAnUnboundedOneNothing) {
    // Lines: the oldest whole lines go.
    view.setBound(0, 100);
    for (int i = 0; i < 1000; ++i)
        view.addLine("line " + std::to_string(i));
    EXPECT_LE(view.lineCount(), 100);
    EXPECT_GE(view.lineCount(), 100 / 8 * 7 - 1);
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
    // In chunks of an eighth of the bound, not at every append.
    EXPECT_GT(trims, 0);
    EXPECT_LE(trims, (4000 * 3 - 3000) / (3000 / 8) + 2);
    EXPECT_FALSE(platform::rtf::continuesPrevious(view.document()->begin()));
    // Unbounded, as the send area is: nothing is ever dropped.
    RichEdit send;
    for (int i = 0; i < 5000; ++i)
        send.addLine("0123456789");
    EXPECT_EQ(send.lineCount(), 5000);
}

TEST(ViewInAWindow, AppendsPaintAtTheScreensPaceAndEndScrolledToTheNewestText) {
    QWidget window;
    window.resize(670, 490);
    RichEdit view(&window);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.setGeometry(152, 8, 225, 341);
    window.show();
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

} // namespace
