#pragma once
// The framework's status bar: 19 pixels high, aligned to the bottom of its
// parent, with panels of given widths from the left; the last panel
// stretches to the right edge. A panel index out of range raises
// platform::Exception ("List index out of bounds (%d)").
//
// A panel's text changes at once (panelText() returns it), but the bar
// repaints at the screen's pace: at most once per kRepaintInterval, and no
// later than that after a change. To assistive technology the bar is a
// status bar whose children are its panels, each named by its text.

#include "text/ansi.h"

#include <QElapsedTimer>
#include <QRegion>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <vector>

namespace platform::ui {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRepaintInterval{16};

    explicit StatusBar(QWidget* parent = nullptr);

    void addPanel(int width);
    int panelCount() const;
    int panelWidth(int i) const;
    // Where panel i is drawn, in the bar's coordinates.
    QRect panelRect(int i) const;
    void setPanelText(int i, const AnsiString& t);
    AnsiString panelText(int i) const;

protected:
    void changeEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    struct PanelData {
        int width;
        AnsiString text;
    };
    const PanelData& at(int i) const;
    void repaintDirty();

    std::vector<PanelData> m_panels;
    QRegion m_dirty;
    QTimer m_repaint;
    QElapsedTimer m_sinceRepaint;
};

} // namespace platform::ui
