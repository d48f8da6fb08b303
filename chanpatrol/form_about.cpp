/*
 * Builds the about window from a logo drawn into a pixmap at run time and three labels in one bold
 * face. The constructor sets the caption, font and client size, places the logo label and the text
 * labels, and calls createForm before setting the outer size.
 */
#include "chanpatrol/form_about.h"

#include "ui/application.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>

namespace chanpatrol {

using platform::ansi;
using platform::ui::framesFont;
using platform::ui::place;

namespace {

// Each label gets its object name, a bold 13-point face and fixed geometry; the parent owns it.
QLabel* label(QWidget* parent, const char* name, std::string_view text, int x, int y, int w,
              int h) {
    auto* l = new QLabel(platform::toQString(ansi(text)), parent);
    l->setObjectName(name);
    l->setFont(framesFont(ansi("MS Sans Serif"), 13, true));
    place(l, x, y, w, h);
    return l;
}

} // namespace

QPixmap aboutLogo() {
    QPixmap logo(225, 89);
    QPainter p(&logo);
    QLinearGradient sky(0, 0, 0, 89);
    sky.setColorAt(0, QColor(20, 60, 140));
    sky.setColorAt(1, QColor(120, 170, 230));
    p.fillRect(logo.rect(), sky);
    // Sixteen channel bars, as a patrol instrument shows them.
    for (int i = 0; i < 16; ++i) {
        // Heights run from 12 to 51. For example, i = 1 gives 12 + 37 = 49, and i = 2 gives 12 +
        // 74 % 40 = 46; every bar ends at y = 80.
        const int h = 12 + (i * 37) % 40;
        p.fillRect(12 + i * 13, 80 - h, 9, h, QColor(250, 200, 40));
    }
    p.setPen(Qt::white);
    p.setFont(framesFont(ansi("Times New Roman"), 26, true));
    p.drawText(QRect(0, 4, 225, 36), Qt::AlignCenter, QStringLiteral("Velmor"));
    return logo;
}

Tabout::Tabout(QWidget* parent) : Form(parent) {
    setObjectName("about");
    setCaption(ansi("关于"));
    setFont(framesFont(ansi("MS Sans Serif"), 11));
    setClientSize(309, 300);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(aboutLogo());
    place(Image1, 40, 8, 225, 89);
    Label1 = label(this, "Label1", "多路巡检串口通信控制器", 48, 128, 217, 25);
    Label2 = label(this, "Label2", "移植：串口工具组", 112, 192, 161, 20);
    Label3 = label(this, "Label3", "版本:V1.1", 112, 232, 145, 25);
    createForm();
    // Outer size 317 x 327 where there is a frame.
    setOuterWidth(317);
    setOuterHeight(327);
}

} // namespace chanpatrol
