#pragma once
// The framework's status bar: 19 pixels high, aligned to the bottom of its
// parent, with panels of given widths from the left; the last panel
// stretches to the right edge. A panel index out of range raises
// platform::Exception ("List index out of bounds (%d)").

#include "text/ansi.h"

#include <QWidget>
#include <vector>

namespace platform::ui {

class StatusBar : public QWidget {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void addPanel(int width);
    int panelCount() const;
    int panelWidth(int i) const;
    // Where panel i is drawn, in the bar's coordinates.
    QRect panelRect(int i) const;
    void setPanelText(int i, const AnsiString& t);
    AnsiString panelText(int i) const;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    struct PanelData {
        int width;
        AnsiString text;
    };
    const PanelData& at(int i) const;

    std::vector<PanelData> m_panels;
};

} // namespace platform::ui
