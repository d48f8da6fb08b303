// Aligned panels, the status bar and the lamp, laid out as the main windows
// are: a left column, a bottom region above the status bar, a client view.
#include "ui/bevel.h"
#include "ui/form.h"
#include "ui/lamp.h"
#include "ui/panel.h"
#include "ui/statusbar.h"

#include "text/exception.h"

#include <QImage>
#include <QPainter>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::ansi;

namespace {
struct Window : Form {
    Window() { createForm(); }
};
} // namespace

TEST(Layout, AlignedControlsShareTheWindowAndFollowItsSize) {
    Window w;
    auto* left = new Panel(&w);
    left->resize(113, 10);
    left->setAlign(Align::Left);
    auto* bottom = new Panel(&w);
    bottom->resize(10, 111);
    bottom->setAlign(Align::Bottom);
    auto* status = new StatusBar(&w); // created last, still at the very bottom
    auto* client = new QTextEdit(&w);
    setAlign(client, Align::Client);
    w.setClientSize(680, 480); // while hidden, and again once shown
    for (int shown = 0; shown < 2; ++shown) {
        EXPECT_EQ(status->geometry(), QRect(0, 461, 680, 19)) << shown;
        EXPECT_EQ(bottom->geometry(), QRect(0, 350, 680, 111)) << shown;
        EXPECT_EQ(left->geometry(), QRect(0, 0, 113, 350)) << shown;
        EXPECT_EQ(client->geometry(), QRect(113, 0, 567, 350)) << shown;
        w.show();
    }

    w.setClientSize(800, 600);
    EXPECT_EQ(status->geometry(), QRect(0, 581, 800, 19));
    EXPECT_EQ(client->geometry(), QRect(113, 0, 687, 470));

    bottom->hide(); // a hidden control takes no room
    EXPECT_EQ(left->geometry(), QRect(0, 0, 113, 581));
    left->resize(200, left->height()); // a new width of a left column moves the rest
    EXPECT_EQ(client->geometry(), QRect(200, 0, 600, 581));
}

TEST(Layout, PanelChildrenStandInsideTheBevelsEvenBeforeTheWindowShows) {
    Window w;
    w.setClientSize(300, 300);
    auto* column = new Panel(&w);
    column->setBevelOuter(Panel::Bevel::None);
    column->resize(113, 10);
    column->setAlign(Align::Left);
    auto* top = new Panel(column);
    top->setBevelOuter(Panel::Bevel::Lowered);
    top->resize(10, 169);
    top->setAlign(Align::Top);
    auto* inner = new Panel(top);
    inner->setBevelOuter(Panel::Bevel::Raised);
    inner->setBevelInner(Panel::Bevel::Lowered);
    inner->setBorderWidth(2);
    auto* fill = new QWidget(inner);
    setAlign(fill, Align::Client);
    inner->setAlign(Align::Client);

    EXPECT_EQ(column->geometry(), QRect(0, 0, 113, 300));
    EXPECT_EQ(top->geometry(), QRect(0, 0, 113, 169));
    EXPECT_EQ(inner->geometry(), QRect(1, 1, 111, 167)) << "inside the lowered bevel";
    EXPECT_EQ(fill->geometry(), QRect(4, 4, 103, 159)) << "bevel, border, bevel";
}

TEST(StatusBar, PanelsKeepTheirTextsAndTheLastStretches) {
    Window w;
    w.setClientSize(680, 480);
    auto* bar = new StatusBar(&w);
    for (int width : {200, 120, 120, 50})
        bar->addPanel(width);
    bar->setPanelText(1, ansi("发送：0"));
    bar->setPanelText(3, ansi("版本号：V1.22"));
    w.show();
    EXPECT_EQ(bar->panelCount(), 4);
    EXPECT_EQ(bar->panelText(1), ansi("发送：0"));
    EXPECT_EQ(bar->panelText(0), "");
    EXPECT_EQ(bar->panelText(3), ansi("版本号：V1.22"));
    EXPECT_EQ(bar->panelRect(2), QRect(320, 0, 120, 19));
    EXPECT_EQ(bar->panelRect(3), QRect(440, 0, 240, 19));
    for (int bad : {-1, 4})
        EXPECT_THROW(bar->setPanelText(bad, "x"), platform::Exception) << bad;
    bar->grab(); // paints without fault
}

TEST(Lamp, KeepsItsColour) {
    Lamp lamp;
    lamp.resize(19, 19);
    EXPECT_EQ(lamp.color(), QColor(Qt::white));
    lamp.setColor(QColor(255, 0, 0));
    EXPECT_EQ(lamp.color(), QColor(255, 0, 0));
    const QImage image = lamp.grab().toImage();
    EXPECT_EQ(image.pixelColor(9, 9), QColor(255, 0, 0)) << "the circle is filled";
    EXPECT_NE(image.pixelColor(0, 0), QColor(255, 0, 0)) << "the corners are not";
}

// A bevel ring is dark at the top and left and light at the bottom and
// right (the other way round raised), one pixel wide, the corners where
// the two meet light; on a scaled screen as one-pixel lines are.
TEST(Layout, ABevelRingSetsThePixelsOfItsFourLines) {
    QPalette palette;
    palette.setColor(QPalette::Light, QColor(250, 250, 250));
    palette.setColor(QPalette::Dark, QColor(100, 100, 100));
    for (const double scale : {1.0, 1.25, 2.0}) {
        for (const QRect r : {QRect(0, 2, 118, 17), QRect(3, 3, 1, 1), QRect(10, 0, 2, 9)}) {
            for (const bool raised : {false, true}) {
                QImage ring(130, 24, QImage::Format_ARGB32_Premultiplied);
                ring.setDevicePixelRatio(scale);
                ring.fill(Qt::white);
                QImage lines = ring;
                {
                    QPainter p(&ring);
                    platform::ui::drawBevelRing(p, r, palette, raised);
                }
                QPainter p(&lines);
                const QColor first =
                    raised ? palette.color(QPalette::Light) : palette.color(QPalette::Dark);
                p.setPen(first);
                p.drawLine(r.topLeft(), r.topRight());
                p.drawLine(r.topLeft(), r.bottomLeft());
                p.setPen(raised ? palette.color(QPalette::Dark) : palette.color(QPalette::Light));
                p.drawLine(r.bottomLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomRight());
                p.end();
                EXPECT_EQ(ring, lines)
                    << scale << " " << r.width() << "x" << r.height() << " " << raised;
            }
        }
    }
}
