// Painting: the paint pace, the scroll bars and what each paint shows.
#include "fixture.h"

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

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
    // A row clipped by the top edge, repainted on its own.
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
