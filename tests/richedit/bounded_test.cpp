// A bounded box against a box laid out whole: the same looks and answers.
#include "fixture.h"

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

TEST(BoundedView, ShowsAndAnswersAsABoxLaidOutWhole) {
    struct Case {
        const char* name;
        QFont font;
        std::function<void(RichEdit&, int)> slot; // what the line brings in a paint slot
        bool predictedExactly; // the height of text not yet shown is predicted to the pixel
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
        // The same paragraphs, broken where the bounded box broke its running
        // line (a break point starts a paragraph, and a row after a Chinese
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
        if (c.predictedExactly) {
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
            // depends on whether a paragraph ends there, and the boxes break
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
        if (c.predictedExactly) {
            // A wider window: every paragraph is predicted again at the new width.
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
    if (!platform::fastPathOn(platform::FastPath::RowLayout))
        return;
    const auto laysOutWhatItShows = [&rows] {
        return dynamic_cast<platform::RowLayout*>(rows.document()->documentLayout()) != nullptr;
    };
    EXPECT_FALSE(laysOutWhatItShows());
    rows.clear();
    rows.addLine("01 03 ");
    QTest::qWait(50);
    EXPECT_TRUE(laysOutWhatItShows());
}

} // namespace
