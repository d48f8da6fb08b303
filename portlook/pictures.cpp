/*
 * Draws the program's pictures with QPainter at run time: the plug icon in two sizes and the about
 * window's logo. plug paints on a 32-unit grid scaled to the requested pixel size, so programIcon
 * gets the same shapes at 16 and 32 pixels. aboutLogo paints a gradient, a square wave and a
 * title, then passes the picture through JPEG in memory so it shows with that codec's compression.
 * When the encode or the decode fails, the uncompressed image is returned instead.
 */
#include "portlook/pictures.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>

namespace portlook {

namespace {

// A nine-pin plug seen from the front, its cable leaving to the lower left.
QPixmap plug(int size) {
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // All coordinates below are in a 32 x 32 grid. At size 16 the scale is 0.5, so the first pin
    // at x 7 lands at 3.5 pixels.
    p.scale(size / 32.0, size / 32.0);
    QPainterPath cable;
    cable.moveTo(15, 22);
    cable.cubicTo(15, 28, 6, 26, 3, 31);
    p.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(30, 30, 30), 1.2));
    p.setBrush(QColor(90, 110, 150));
    p.drawRoundedRect(QRectF(9, 16, 12, 7), 1.5, 1.5); // boot
    QPolygonF shell{{2, 4}, {30, 4}, {26, 16}, {6, 16}};
    p.setBrush(QColor(200, 200, 210));
    p.drawPolygon(shell);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 150, 30));
    // Five pins in the top row, 4.5 units apart from x 7 to 25. The four lower pins start 2.25
    // further right, so they sit between the upper ones.
    for (int i = 0; i < 5; ++i)
        p.drawEllipse(QPointF(7 + i * 4.5, 8), 1.4, 1.4);
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QPointF(9.25 + i * 4.5, 12.5), 1.4, 1.4);
    return QPixmap::fromImage(image);
}

} // namespace

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(plug(16));
    icon.addPixmap(plug(32));
    return icon;
}

QPixmap aboutLogo() {
    QImage image(220, 86, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 220, 86);
    sky.setColorAt(0, QColor(20, 60, 120));
    sky.setColorAt(1, QColor(70, 140, 200));
    p.fillRect(image.rect(), sky);
    // A square wave, as bits on a line.
    QPainterPath wave;
    wave.moveTo(10, 60);
    // Ten 20-pixel steps from x 10 to 210. The line rises to 40 when bit % 3 is 1, so bits 1, 4
    // and 7 are high and the rest stay at 60. Each step draws a vertical edge and then a flat top.
    for (int x = 10, bit = 0; x < 210; x += 20, ++bit) {
        const int y = (bit % 3 == 1) ? 40 : 60;
        wave.lineTo(x, y);
        wave.lineTo(x + 20, y);
    }
    p.setPen(QPen(QColor(250, 220, 90), 3));
    p.drawPath(wave);
    p.setPen(Qt::white);
    QFont font;
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRect(0, 4, 220, 32), Qt::AlignCenter, QStringLiteral("TRAVO RS-232"));
    p.end();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QPixmap logo;
    // Quality 90. Both the encode and the decode must succeed, otherwise the fallback below runs.
    if (image.save(&buffer, "JPG", 90) && logo.loadFromData(jpeg, "JPG"))
        return logo;
    return QPixmap::fromImage(image); // no JPEG codec here: the picture itself
}

} // namespace portlook
