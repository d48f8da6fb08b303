/*
 * Builds the about window from fixed pieces placed at pixel positions: a logo label and three text
 * labels, then createForm(). Each time the window is shown, onShow moves it to the centre of the
 * primary screen's available area and keeps its outer size.
 */
#include "portlook/about.h"

#include "portlook/pictures.h"

#include "ui/application.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

namespace portlook {

using platform::ansi;
using platform::ui::framesFont;
using platform::ui::place;

namespace {

// Makes one text label owned by parent, setting its object name, text, font size in pixels and
// place in a single call.
QLabel* label(QWidget* parent, const char* name, std::string_view text, int pixels, int x, int y,
              int w, int h) {
    auto* l = new QLabel(platform::toQString(ansi(text)), parent);
    l->setObjectName(name);
    l->setFont(framesFont(ansi("MS Sans Serif"), pixels, true));
    place(l, x, y, w, h);
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* parent) : Form(parent) {
    setObjectName("AboutBox");
    setCaption(ansi("Velmor"));
    setFont(framesFont(ansi("宋体"), 13));
    setClientSize(317, 301);
    setFixedSize(317, 301);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(aboutLogo());
    place(Image1, 8, 8, 225, 89);
    Label1 = label(this, "Label1", "TRAVO串口通信控制器", 13, 40, 128, 217, 25);
    Label3 = label(this, "Label3", "移植：串口工具组", 16, 128, 200, 137, 20);
    Label2 = label(this, "Label2", "版本:V1.1", 13, 128, 240, 145, 25);
    createForm();
}

void TAboutBox::onShow() {
    // With no primary screen the window stays where it was. Example: an available area of
    // 1920×1040 at (0,0) and an outer size of 325×330 give left (1920−325)/2 = 797 and top
    // (1040−330)/2 = 355, using integer division.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        const QRect outer = outerBounds();
        setOuterBounds(area.left() + (area.width() - outer.width()) / 2,
                       area.top() + (area.height() - outer.height()) / 2, outer.width(),
                       outer.height());
    }
}

} // namespace portlook
