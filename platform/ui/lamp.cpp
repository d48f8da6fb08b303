/*
 * Paints a round lamp and registers an accessibility factory that presents it as a Graphic.
 */
#include "ui/lamp.h"

#include "gui/accessiblefactory.h"

#include <QAccessibleWidget>
#include <QPainter>

namespace platform::ui {

namespace {

QAccessibleInterface* lampAccessible(Lamp* lamp) {
    return new QAccessibleWidget(lamp, QAccessible::Graphic);
}

} // namespace

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory<Lamp, lampAccessible>();
}

void Lamp::setColor(QColor c) {
    // An unchanged colour causes no repaint.
    if (c == m_color)
        return;
    m_color = c;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(m_color);
    // One less than the smaller side keeps the 1-pixel pen inside: 20x12 gives d 11 at x 4, y 0.
    const int d = std::min(width(), height()) - 1;
    if (d <= 0)
        return;
    p.drawEllipse(QRectF((width() - 1 - d) / 2.0, (height() - 1 - d) / 2.0, d, d));
}

} // namespace platform::ui
