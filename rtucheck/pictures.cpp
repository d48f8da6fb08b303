#include "pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace rtucheck {

namespace {

// The sixteen colours of the standard palette that the icon uses.
const QColor kNavy(0, 0, 128);
const QColor kTeal(0, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kYellow(255, 255, 0);
const QColor kWhite(255, 255, 255);
const QColor kBlack(0, 0, 0);

QPixmap iconImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const double u = size / 16.0;
    // A serial plug: a trapezoid shell with two rows of pins, and a lead.
    p.setPen(QPen(kBlack, std::max(1.0, u * 0.5)));
    p.setBrush(kSilver);
    const QPointF shell[] = {{1 * u, 3 * u}, {15 * u, 3 * u}, {13 * u, 10 * u}, {3 * u, 10 * u}};
    p.drawPolygon(shell, 4);
    p.setBrush(kNavy);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 5; ++i)
        p.drawRect(QRectF((3 + 2.2 * i) * u, 4.8 * u, u, u));
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF((4.1 + 2.2 * i) * u, 7.2 * u, u, u));
    p.setBrush(kTeal);
    p.drawRect(QRectF(7 * u, 10 * u, 2 * u, 5 * u));
    p.setBrush(kYellow);
    p.drawRect(QRectF(11 * u, 12 * u, 4 * u, 3 * u));
    return QPixmap::fromImage(image);
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(iconImage(32));
    icon.addPixmap(iconImage(16));
    return icon;
}

QPixmap logoBitmap() {
    QImage image(55, 48, QImage::Format_RGB888);
    image.fill(kWhite);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Two waves of a signal over a ground line, in the maker's blue.
    p.setPen(QPen(QColor(0, 70, 160), 3));
    QPainterPath wave;
    wave.moveTo(4, 24);
    for (int x = 4; x <= 51; ++x)
        wave.lineTo(x, 24 - 12 * std::sin((x - 4) * 3.14159265 / 11.75));
    p.drawPath(wave);
    p.setPen(QPen(QColor(200, 30, 30), 2));
    p.drawLine(4, 42, 51, 42);
    p.drawLine(4, 38, 4, 46);
    p.drawLine(51, 38, 51, 46);
    return QPixmap::fromImage(image);
}

} // namespace rtucheck
