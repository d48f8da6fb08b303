#include "stationprobe/icon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace stationprobe {

QIcon programIcon() {
    // Only colours of the 16-colour palette: a navy instrument face with a
    // yellow square wave and a grey connector below.
    const QColor navy(0, 0, 128), yellow(255, 255, 0), silver(192, 192, 192), gray(128, 128, 128),
        black(0, 0, 0);
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.fillRect(2, 2, 28, 20, black);
    p.fillRect(3, 3, 26, 18, navy);
    p.setPen(yellow);
    const int low = 16, high = 8;
    int x = 5;
    for (bool up : {true, false, true, true, false}) {
        const int y = up ? high : low;
        p.drawLine(x, low, x, y);
        p.drawLine(x, y, x + 4, y);
        p.drawLine(x + 4, y, x + 4, low);
        x += 4;
    }
    p.drawLine(x, low, 26, low);
    p.fillRect(8, 23, 16, 7, black);
    p.fillRect(9, 24, 14, 5, silver);
    p.setPen(gray);
    for (int pin = 11; pin <= 21; pin += 2)
        p.drawPoint(pin, 26);
    p.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace stationprobe
