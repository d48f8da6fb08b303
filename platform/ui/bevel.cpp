#include "ui/bevel.h"

#include <QPainter>
#include <QPalette>

namespace platform::ui {

void drawBevelRing(QPainter& p, const QRect& r, const QPalette& palette, bool raised) {
    const QColor light = palette.color(QPalette::Light);
    const QColor dark = palette.color(QPalette::Dark);
    p.setPen(raised ? light : dark);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(raised ? dark : light);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

} // namespace platform::ui
