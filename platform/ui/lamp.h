#pragma once
// A shape used as a lamp: a circle as large as the control's smaller side,
// centred, drawn with a black pen and filled with the lamp's colour (white
// until set). To assistive technology it is a picture; its accessible name
// (QWidget::setAccessibleName) says what the colour means.

#include <QColor>
#include <QWidget>

namespace platform::ui {

class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr);

    void setColor(QColor c);
    QColor color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QColor m_color = Qt::white;
};

} // namespace platform::ui
