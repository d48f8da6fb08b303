#include "ui/statusbar.h"

#include "fonts/fonts.h"
#include "gui/accessiblefactory.h"
#include "ui/align.h"
#include "ui/bevel.h"

#include "text/exception.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <string>

namespace platform::ui {

namespace {

// One panel as assistive technology sees it: a text named by what it shows.
class PanelAccessible : public QAccessibleInterface {
public:
    PanelAccessible(StatusBar* bar, int index) : m_bar(bar), m_index(index) {}

    bool isValid() const override { return m_bar && m_index < m_bar->panelCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return m_bar ? QAccessible::queryAccessibleInterface(m_bar.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || (t != QAccessible::Name && t != QAccessible::Value))
            return {};
        return toQString(m_bar->panelText(m_index));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect r = m_bar->panelRect(m_index);
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invisible = !m_bar || !m_bar->isVisible();
        return s;
    }

private:
    QPointer<StatusBar> m_bar;
    int m_index;
};

class StatusBarAccessible : public QAccessibleWidget {
public:
    explicit StatusBarAccessible(StatusBar* bar) : QAccessibleWidget(bar, QAccessible::StatusBar) {}
    ~StatusBarAccessible() override {
        for (QAccessible::Id id : m_panels)
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return bar()->panelCount(); }
    QAccessibleInterface* child(int i) const override {
        if (i < 0 || i >= childCount())
            return nullptr;
        while (static_cast<int>(m_panels.size()) <= i)
            m_panels.push_back(QAccessible::registerAccessibleInterface(
                new PanelAccessible(bar(), static_cast<int>(m_panels.size()))));
        return QAccessible::accessibleInterface(m_panels[static_cast<std::size_t>(i)]);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (std::size_t i = 0; i < m_panels.size(); ++i)
            if (QAccessible::accessibleInterface(m_panels[i]) == child)
                return static_cast<int>(i);
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint p = bar()->mapFromGlobal(QPoint(x, y));
        for (int i = 0; i < childCount(); ++i)
            if (bar()->panelRect(i).contains(p))
                return child(i);
        return nullptr;
    }

private:
    StatusBar* bar() const { return static_cast<StatusBar*>(widget()); }
    mutable std::vector<QAccessible::Id> m_panels;
};

QAccessibleInterface* statusBarAccessible(StatusBar* bar) {
    return new StatusBarAccessible(bar);
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory<StatusBar, statusBarAccessible>();
    resize(width(), 19);
    setAlign(this, Align::Bottom);
    // Opaque: a panel's repaint leaves the window beneath it alone.
    setAutoFillBackground(true);
    // Unshaped (a counter changes every frame), set on the bar itself so
    // that each paint finds the font and its engines as the last one left
    // them; nothing else of it is set, and the rest follows the window.
    QFont noShaping;
    noShaping.setStyleStrategy(QFont::PreferNoShaping);
    setFont(noShaping);
    m_repaint.setSingleShot(true);
    m_repaint.setTimerType(Qt::PreciseTimer);
    connect(&m_repaint, &QTimer::timeout, this, &StatusBar::repaintDirty);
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
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::NameChanged);
        changed.setChild(i);
        QAccessible::updateAccessibility(&changed);
    }
    // A counter changes once per receive event; the screen needs it only
    // once a frame.
    m_dirty += panelRect(i);
    const auto since = m_sinceRepaint.isValid()
                           ? std::chrono::milliseconds(m_sinceRepaint.elapsed())
                           : kRepaintInterval;
    if (m_repaint.isActive()) {
        // Under a flood Qt holds its timers back until the loop is idle: the
        // change that finds the slot come takes it.
        if (since >= kRepaintInterval) {
            m_repaint.stop();
            repaintDirty();
        }
        return;
    }
    m_repaint.start(std::max(std::chrono::milliseconds(0), kRepaintInterval - since));
}

AnsiString StatusBar::panelText(int i) const {
    return at(i).text;
}

void StatusBar::repaintDirty() {
    m_sinceRepaint.start();
    update(m_dirty);
    m_dirty = QRegion();
}

void StatusBar::changeEvent(QEvent* e) {
    // A font set on the bar keeps its texts unshaped too.
    if (e->type() == QEvent::FontChange && !(font().styleStrategy() & QFont::PreferNoShaping))
        setFont(fonts::unshaped(font()));
    QWidget::changeEvent(e);
}

void StatusBar::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    for (int i = 0; i < panelCount(); ++i) {
        // A sunken frame two pixels apart from its neighbour, text inside.
        QRect r = panelRect(i).adjusted(0, 2, -2, 0);
        // Most repaints are of the one panel whose text changed: the others
        // are not laid out again for it.
        if (r.width() < 2 || r.height() < 2 || !e->region().intersects(r))
            continue;
        drawBevelRing(p, r, palette(), false);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   toQString(m_panels[static_cast<std::size_t>(i)].text));
    }
}

} // namespace platform::ui
