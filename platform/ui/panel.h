#pragma once
// The framework's panel: a container with an outer and an inner bevel, a
// border, an optional centred caption, aligned to a side of its parent.
// Defaults as the framework's: raised outer bevel, no inner bevel, bevel
// width 1, border 0, no alignment.

#include "ui/align.h"

#include "text/ansi.h"

#include <QWidget>

namespace platform::ui {

class Panel : public QWidget {
    Q_OBJECT
public:
    using Align = ui::Align;
    enum class Bevel { None, Lowered, Raised };

    explicit Panel(QWidget* parent = nullptr);

    void setAlign(Align a);
    Align align() const;

    void setBevelOuter(Bevel b);
    Bevel bevelOuter() const { return m_outer; }
    void setBevelInner(Bevel b);
    Bevel bevelInner() const { return m_inner; }
    void setBevelWidth(int w);
    int bevelWidth() const { return m_bevelWidth; }
    void setBorderWidth(int w);
    int borderWidth() const { return m_borderWidth; }

    void setCaption(const AnsiString& c);
    AnsiString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void updateInset();

    Bevel m_outer = Bevel::Raised;
    Bevel m_inner = Bevel::None;
    int m_bevelWidth = 1;
    int m_borderWidth = 0;
    AnsiString m_caption;
};

} // namespace platform::ui
