// Selecting a running line with keys and clicks, offscreen and on a desktop.
#include "fixture.h"

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

// A running line received in small events, broken into paragraphs as it comes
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
        breakPoint = line.document()->begin().next().next().position() - 1;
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
    int breakPoint = 0;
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
// paragraph does: the highlight goes on at each line break point as at the end
// of any other row.
TEST_P(RunningLines, ShowTheirSelectionAsTheLineInOneParagraph) {
    ASSERT_EQ(whole.document()->blockCount(), 3);
    ASSERT_GT(line.document()->blockCount(), 6) << "broken";
    both(pressSelectAll);
    ASSERT_EQ(line.selLength(), line.logicalText().size());
    both([](RichEdit& v) { v.verticalScrollBar()->setValue(0); });
    expectSameLook("all, at the top");
    both(
        [](RichEdit& v) { v.verticalScrollBar()->setValue(v.verticalScrollBar()->maximum() / 2); });
    expectSameLook("all, in the middle");
    // From inside one row to inside another, over break points; to one, from it,
    // and over it.
    for (const auto& [from, length] : {std::pair{20, 700}, std::pair{breakPoint - 5, 5},
                                       std::pair{breakPoint, 9}, std::pair{breakPoint - 1, 2}}) {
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
    // On the row where the first break point is, and on a row further down.
    for (const int at : {breakPoint - 3, breakPoint + 200}) {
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
    place.setPosition(breakPoint + 40);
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

} // namespace
