// The status bar: panels read by a screen reader as they change, and
// repaints at the screen's pace however often the texts change.
#include "ui/statusbar.h"

#include "gui/accessibility.h"
#include "gui/widgets.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using platform::ansi;
using platform::ui::StatusBar;

namespace {

// Counts the paint events a bar gets and keeps what panel 1 showed at the
// last one.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(StatusBar* bar) : m_bar(bar) { bar->installEventFilter(this); }
    int paints = 0;
    std::string panel1;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
            panel1 = m_bar->panelText(1);
        }
        return false;
    }

private:
    StatusBar* m_bar;
};

} // namespace

TEST(StatusBar, EachPanelIsAnAccessibleTextNamedByItsCurrentText) {
    QWidget window;
    window.resize(600, 100);
    auto* bar = new StatusBar(&window);
    for (int width : {200, 120, 120, 50})
        bar->addPanel(width);
    window.show();
    bar->setPanelText(1, ansi("发送：0"));
    bar->setPanelText(3, ansi("版本号：V1.22"));

    QAccessibleInterface* element = testgui::findAccessible(&window, QAccessible::StatusBar);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(testgui::childNames(element), (QStringList{"", QString::fromUtf8("发送：0"), "",
                                                         QString::fromUtf8("版本号：V1.22")}));
    bar->setPanelText(1, ansi("发送：12"));
    EXPECT_EQ(element->child(1)->text(QAccessible::Name), QString::fromUtf8("发送：12"));

    for (int i = 0; i < element->childCount(); ++i) {
        QAccessibleInterface* panel = element->child(i);
        EXPECT_EQ(panel->role(), QAccessible::StaticText);
        EXPECT_EQ(panel->parent(), element);
        EXPECT_EQ(element->indexOfChild(panel), i);
        const QRect r = panel->rect();
        EXPECT_EQ(r,
                  QRect(bar->mapToGlobal(bar->panelRect(i).topLeft()), bar->panelRect(i).size()));
        EXPECT_EQ(element->childAt(r.center().x(), r.center().y()), panel);
    }
    EXPECT_EQ(element->child(4), nullptr);
}

TEST(StatusBar, TextsChangingOnEveryEventRepaintAtTheScreensPaceAndTheLastOneShows) {
    StatusBar bar;
    bar.resize(500, 19);
    bar.addPanel(200);
    bar.addPanel(300);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    testgui::spin(50);
    PaintCounter counter(&bar);

    // Two hundred changes a millisecond or so apart, as small receive
    // events come.
    QElapsedTimer clock;
    clock.start();
    for (int change = 1; change <= 200; ++change) {
        bar.setPanelText(1, ansi("接收：") + std::to_string(change));
        EXPECT_EQ(bar.panelText(1), ansi("接收：") + std::to_string(change)); // at once
        testgui::spin(1);
    }
    const qint64 spent = clock.elapsed();
    const int paints = counter.paints;
    EXPECT_GE(paints, 1);
    EXPECT_LE(paints, spent / StatusBar::kRepaintInterval.count() + 2);
    // The last change is painted too, and nothing more once the texts stand.
    bar.setPanelText(1, ansi("接收：0"));
    EXPECT_TRUE(testgui::waitUntil([&] { return counter.panel1 == ansi("接收：0"); }));
    // The paint seen may be one for a change before it, whose update was
    // already on its way; the last change's own paint may follow it.
    counter.paints = 0;
    EXPECT_FALSE(testgui::waitUntil([&] { return counter.paints > 1; },
                                    30 * int(StatusBar::kRepaintInterval.count())));
    EXPECT_EQ(counter.panel1, ansi("接收：0"));
}

// The bar keeps its texts unshaped, and otherwise draws in its window's
// font as that changes, also after a font set on the bar itself.
TEST(StatusBar, DrawsInTheWindowsFontAsItChanges) {
    QWidget window;
    QFont song(QStringLiteral("AR PL UMing CN"));
    song.setPixelSize(12);
    window.setFont(song);
    auto* bar = new StatusBar(&window);
    bar->addPanel(100);
    const auto expect = [bar](const QString& family, int pixels) {
        EXPECT_EQ(bar->font().family(), family);
        EXPECT_EQ(bar->font().pixelSize(), pixels);
        EXPECT_TRUE(bar->font().styleStrategy() & QFont::PreferNoShaping);
    };
    expect(song.family(), 12);
    QFont sans(QStringLiteral("Liberation Sans"));
    sans.setPixelSize(13);
    window.setFont(sans);
    expect(sans.family(), 13);
    QFont bigger = bar->font();
    bigger.setPixelSize(15);
    bigger.setStyleStrategy(QFont::PreferDefault);
    bar->setFont(bigger);
    expect(sans.family(), 15);
}
