#include "ui/bevel.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPalette>

namespace platform::ui {

void drawBevelRing(QPainter& p, const QRect& r, const QPalette& palette, bool raised) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    const QColor& topLeft = raised ? light : dark;
    const QColor& bottomRight = raised ? dark : light;
    // In device pixels, the ring is four one-pixel fills, the same pixels
    // the lines would set for less than a pen's setup costs (a status
    // panel's ring is drawn again with each counter).
    if (p.device()->devicePixelRatio() == 1 && p.transform().isIdentity()) {
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), topLeft);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), topLeft);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
        return;
    }
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace platform::ui
