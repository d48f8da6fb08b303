/*
 * The panel's bevel, width and border settings feed one inset. updateInset turns it into contents
 * margins, realigns the aligned children and repaints. paintEvent draws the same rings inward from
 * the edge. The align helpers hold the alignment, not the panel.
 */
#include "ui/panel.h"

#include "ui/bevel.h"

#include <QPainter>

namespace platform::ui {

Panel::Panel(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    updateInset();
}

void Panel::setAlign(Align a) {
    ui::setAlign(this, a);
}

Panel::Align Panel::align() const {
    return alignOf(this);
}

void Panel::setBevelOuter(Bevel b) {
    m_outer = b;
    updateInset();
}

void Panel::setBevelInner(Bevel b) {
    m_inner = b;
    updateInset();
}

void Panel::setBevelWidth(int w) {
    // A negative width counts as 0.
    m_bevelWidth = std::max(0, w);
    updateInset();
}

void Panel::setBorderWidth(int w) {
    m_borderWidth = std::max(0, w);
    updateInset();
}

void Panel::setCaption(const AnsiString& c) {
    m_caption = c;
    update();
}

// Aligned children stand inside the bevels and the border, as the framework
// shrinks a panel's client rectangle for them.
void Panel::updateInset() {
    // With border 2, both bevels set and bevel width 3, the inset is 2 + 3 + 3 = 8 on each side.
    int inset = m_borderWidth;
    if (m_outer != Bevel::None)
        inset += m_bevelWidth;
    if (m_inner != Bevel::None)
        inset += m_bevelWidth;
    setContentsMargins(inset, inset, inset, inset);
    realign(this);
    update();
}

void Panel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRect r = rect();
    auto bevel = [&](Bevel b) {
        if (b == Bevel::None)
            return;
        // Stops once the rectangle is down to 1 pixel, so rings never turn inside out.
        for (int i = 0; i < m_bevelWidth && r.width() > 1 && r.height() > 1; ++i) {
            drawBevelRing(p, r, palette(), b == Bevel::Raised);
            r.adjust(1, 1, -1, -1);
        }
    };
    bevel(m_outer);
    // The border is an unpainted gap between the outer and the inner bevel.
    r.adjust(m_borderWidth, m_borderWidth, -m_borderWidth, -m_borderWidth);
    bevel(m_inner);
    if (!m_caption.empty()) {
        p.setPen(palette().color(QPalette::WindowText));
        // The caption is centred on the whole panel, not on the inset area.
        p.drawText(rect(), Qt::AlignCenter, toQString(m_caption));
    }
}

} // namespace platform::ui
