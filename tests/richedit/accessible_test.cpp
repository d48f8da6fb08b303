// What a screen reader and other assistive tools read and edit.
#include "fixture.h"

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

TEST_F(View, AScreenReaderReadsTheLogicalLineWithoutTheBreakPoints) {
    std::string line;
    for (int i = 0; i < 300; ++i) {
        view.appendToLastLine("7E ");
        line += "7E ";
        if (i % 50 == 49)
            view.document(); // a reader takes the appends in, and the line is broken
    }
    view.addLine("next");
    ASSERT_GT(view.document()->blockCount(), 3); // broken internally
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(a, nullptr);
    QAccessibleTextInterface* t = a->textInterface();
    ASSERT_NE(t, nullptr);
    const QString expected = QString::fromLatin1(line) + "\nnext";
    EXPECT_EQ(t->characterCount(), expected.size());
    EXPECT_EQ(t->text(0, t->characterCount()), expected);
    EXPECT_EQ(a->text(QAccessible::Value), expected);
    // Positions are the logical ones: a selection behind the break points reads as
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
// accessible interface, at the positions it reads out: a break point inside a
// running line is no place of its own, and a break they bring is a line
// break.
TEST_F(View, AnAssistiveToolEditsAtTheLogicalPositionsAcrossBreakPoints) {
    std::string running;
    for (int i = 0; i < 200; ++i)
        running += i % 2 ? "7E " : "01 ";
    const QString line = QString::fromLatin1(running);
    auto fill = [&] {
        view.setText("");
        for (int i = 0; i < 200; ++i) {
            view.appendToLastLine(i % 2 ? "7E " : "01 ");
            if (i % 40 == 39)
                view.document(); // taken in piece by piece, and broken
        }
        view.addLine("next");
    };
    fill();
    // The logical positions of the break points.
    std::vector<int> breakPoints;
    int joins = 0;
    for (QTextBlock b = view.document()->begin(); b.isValid(); b = b.next())
        if (platform::rtf::continuesPrevious(b))
            breakPoints.push_back(b.position() - ++joins);
    ASSERT_GE(breakPoints.size(), 2u);
    const int breakPoint = breakPoints[0];
    const int end = static_cast<int>(line.size()); // where "next" begins, less one
    struct Case {
        const char* name;
        int start, end;
        QString text;
        QString expected;
    };
    const Case cases[] = {
        {"insert at a break point", breakPoint, breakPoint, "AB",
         line.left(breakPoint) + "AB" + line.mid(breakPoint) + "\nnext"},
        {"a break at a break point", breakPoint, breakPoint, "X\nY",
         line.left(breakPoint) + "X\nY" + line.mid(breakPoint) + "\nnext"},
        {"breaks of every kind inside a continuation", breakPoint + 4, breakPoint + 4, "a\r\nb\rc",
         line.left(breakPoint + 4) + "a\nb\nc" + line.mid(breakPoint + 4) + "\nnext"},
        {"delete across break points", breakPoint - 2, breakPoints[1] + 2, "",
         line.left(breakPoint - 2) + line.mid(breakPoints[1] + 2) + "\nnext"},
        {"delete from a break point to another", breakPoint, breakPoints[1], "",
         line.left(breakPoint) + line.mid(breakPoints[1]) + "\nnext"},
        {"delete from the start into a continuation", 0, breakPoint + 3, "",
         line.mid(breakPoint + 3) + "\nnext"},
        {"delete a line break", end, end + 1, "", line + "next"},
        {"replace across a break point with lines", breakPoint - 1, breakPoint + 1, "1\n2",
         line.left(breakPoint - 1) + "1\n2" + line.mid(breakPoint + 1) + "\nnext"},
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

// A bounded box lays out only what it shows, and predicts the height of the
// rest from its text. It shows, scrolls, places the caret and answers a
// click as a box laid out whole by Qt does, in the faces of both receiving
// windows.

} // namespace
