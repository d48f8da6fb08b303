// Lines as the monitor adds them: breaks, running lines and their internal
// paragraphs, double-byte characters split between appends, the bound.
#include "fixture.h"

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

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
    EXPECT_GT(view.document()->blockCount(), 1); // broken internally
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.text(), expected);
    // Positions are those of the logical line, also behind the break points.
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

TEST_F(View, KeysAndTheClipboardSeeNoBreakPoint) {
    std::string line;
    for (int i = 0; i < 100; ++i) {
        view.appendToLastLine("7E ");
        line += "7E ";
    }
    const QTextBlock first = view.document()->begin();
    ASSERT_TRUE(platform::rtf::continuesPrevious(first.next()));
    const int breakPoint = first.length() - 1; // logical position of the break point
    const int endOfFirst = first.position() + first.length() - 1;
    const int startOfNext = first.next().position();
    struct Case {
        int at; // document position: either side of the break point
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int removed; // logical position of the character removed, -1 for none
        int selStart, selLength;
    };
    const Case cases[] = {
        {endOfFirst, Qt::Key_Right, Qt::NoModifier, -1, breakPoint + 1, 0},
        {startOfNext, Qt::Key_Left, Qt::NoModifier, -1, breakPoint - 1, 0},
        {endOfFirst, Qt::Key_Right, Qt::ShiftModifier, -1, breakPoint, 1},
        {startOfNext, Qt::Key_Left, Qt::ShiftModifier, -1, breakPoint - 1, 1},
        {endOfFirst, Qt::Key_Delete, Qt::NoModifier, breakPoint, breakPoint, 0},
        {startOfNext, Qt::Key_Backspace, Qt::NoModifier, breakPoint - 1, breakPoint - 1, 0},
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

    // Edits across a break point come back whole on undo; a break the user makes or
    // pastes is a line break.
    auto fresh = [&] {
        view.setText("");
        for (int i = 0; i < 100; ++i)
            view.appendToLastLine("7E ");
    };
    fresh();
    view.setSelection(breakPoint - 4, 8);
    QTest::keyClick(&view, Qt::Key_Delete);
    view.undo();
    EXPECT_EQ(view.text(), line);
    EXPECT_EQ(view.lineCount(), 1);
    fresh();
    view.setSelection(breakPoint + 3, 0);
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_EQ(view.text(), line.substr(0, breakPoint + 3) + "\r\n" + line.substr(breakPoint + 3));
    view.undo();
    EXPECT_EQ(view.text(), line);
    fresh();
    QApplication::clipboard()->setText("X\nY");
    view.setSelection(breakPoint + 3, 0);
    view.paste();
    EXPECT_EQ(view.text(), line.substr(0, breakPoint + 3) + "X\r\nY" + line.substr(breakPoint + 3));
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

TEST_F(View, BreakPointsFallWhereTheViewWrapsSoTheLooksDoNotChange) {
    for (int i = 0; i < 600; ++i)
        view.appendToLastLine("7E ");
    RichEdit whole;
    showAsTheView(whole);
    whole.setText(view.text());
    EXPECT_EQ(visualLines(view), visualLines(whole));
}

// Appends that come in many paint slots are broken ahead of their layout where
// the rows will break; wherever a font's rows break, the view shows the rows
// the whole text shows in a view of the same width.
TEST(ViewRows, AppendsInManyPaintSlotsBreakAsTheWholeTextDoes) {
    QFont spaced;
    spaced.setWordSpacing(5);
    QFont wide;
    wide.setLetterSpacing(QFont::PercentageSpacing, 130);
    // Advances in whole pixels: its rows are predicted, not laid out and checked;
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

// Long lines of pairs, many in one paint slot as 逐行显示 adds them, are broken
// where their rows break, predicted or laid out.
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
        EXPECT_GT(view.document()->blockCount(), whole.document()->blockCount()) << "broken";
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
    // Byte by byte and in random pieces, also over the break points of a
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

} // namespace
