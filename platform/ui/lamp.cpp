#include "ui/lamp.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPainter>
#include <mutex>

namespace platform::ui {

namespace {

QAccessibleInterface* lampAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(Lamp::staticMetaObject.className()))
        if (auto* lamp = qobject_cast<Lamp*>(object))
            return new QAccessibleWidget(lamp, QAccessible::Graphic);
    return nullptr;
}

} // namespace

Lamp::Lamp(QWidget* parent) : QWidget(parent) {
    static std::once_flag factory;
    std::call_once(factory, [] { QAccessible::installFactory(lampAccessible); });
}

void Lamp::setColor(QColor c) {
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
    const int d = std::min(width(), height()) - 1;
    if (d <= 0)
        return;
    p.drawEllipse(QRectF((width() - 1 - d) / 2.0, (height() - 1 - d) / 2.0, d, d));
}

} // namespace platform::ui
