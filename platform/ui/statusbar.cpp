#include "ui/statusbar.h"

#include "ui/align.h"
#include "ui/bevel.h"

#include "text/exception.h"

#include <QPainter>
#include <string>

namespace platform::ui {

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    resize(width(), 19);
    setAlign(this, Align::Bottom);
}

void StatusBar::addPanel(int width) {
    m_panels.push_back({std::max(0, width), {}});
    update();
}

int StatusBar::panelCount() const {
    return static_cast<int>(m_panels.size());
}

const StatusBar::PanelData& StatusBar::at(int i) const {
    if (i < 0 || i >= panelCount())
        throw Exception("List index out of bounds (" + std::to_string(i) + ")");
    return m_panels[static_cast<std::size_t>(i)];
}

int StatusBar::panelWidth(int i) const {
    return at(i).width;
}

QRect StatusBar::panelRect(int i) const {
    at(i);
    int left = 0;
    for (int k = 0; k < i; ++k)
        left += m_panels[static_cast<std::size_t>(k)].width;
    const int w = i == panelCount() - 1 ? std::max(0, width() - left) : m_panels[i].width;
    return QRect(left, 0, w, height());
}

void StatusBar::setPanelText(int i, const AnsiString& t) {
    at(i);
    auto& panel = m_panels[static_cast<std::size_t>(i)];
    if (panel.text == t)
        return;
    panel.text = t;
    update(panelRect(i));
}

AnsiString StatusBar::panelText(int i) const {
    return at(i).text;
}

void StatusBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < panelCount(); ++i) {
        // A sunken frame two pixels apart from its neighbour, text inside.
        QRect r = panelRect(i).adjusted(0, 2, -2, 0);
        if (r.width() < 2 || r.height() < 2)
            continue;
        drawBevelRing(p, r, palette(), false);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   toQString(m_panels[static_cast<std::size_t>(i)].text));
    }
}

} // namespace platform::ui
