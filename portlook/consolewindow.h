#pragma once
// Shared by portlook and chanpatrol: a change here changes both windows.
//
// The console-window kit: what the serial monitor's window and the patrol
// console's window build and keep alike. Controls made at their design
// place and size, and the settings file, read at creation and written at
// close from one table of key and control per window.

#include "richedit/richedit.h"
#include "ui/align.h"
#include "ui/form.h"
#include "ui/lamp.h"
#include "ui/panel.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <variant>

namespace portlook::kit {

// Texts given in UTF-8 are shown as the code page reads them.
QString shown(std::string_view utf8);

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// Controls at their design place. Check boxes are 17 pixels high and
// buttons 25, the designer's heights every console window kept.
QLabel* label(QWidget* parent, const char* name, std::string_view caption, int x, int y);
QCheckBox* checkBox(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w);
QPushButton* button(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w);
QLineEdit* lineEdit(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                    int h);
// An editable box in its design state: no item selected, the design text.
QComboBox* comboBox(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                    const char* designText, int x, int y, int w, int h);
// A panel aligned to its parent's side, `size` across (a client panel takes
// what is left and no size).
platform::ui::Panel* panel(QWidget* parent, const char* name, platform::ui::Align align, int size);
// A rich edit whose vertical scroll bar is always shown.
platform::RichEdit* richEdit(QWidget* parent, const char* name);
// The port lamp, red until the port's state is first shown.
platform::ui::Lamp* lamp(QWidget* parent, const char* name, int x, int y);
platform::ui::StatusBar* statusBar(QWidget* parent, const char* name,
                                   std::initializer_list<int> panelWidths);
platform::ui::Timer* timer(QWidget* parent, const char* name, int interval);

// Counts the calls running, nested ones included, for as long as it lives.
class DepthCount {
public:
    explicit DepthCount(int& depth) : m_depth(++depth) {}
    ~DepthCount() { --m_depth; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;

private:
    int& m_depth;
};

// A control the settings file keeps under "parameter": a check box as 1 or
// 0, an edit box's number, or a list box's item index.
struct StoredControl {
    std::string_view key;
    std::variant<QCheckBox*, QLineEdit*, QComboBox*> control;
    std::int32_t defaultValue;
    // A list box for which a stored -1 keeps the design text, as the port
    // boxes do; off, -1 empties it as any index that names no item does.
    bool minusOneKeepsDesignText = true;
};

// The create handler's reads from the program's settings file: "Top",
// "Left", "Width" and "Height" (100, 100, 500, 300 when missing) set on the
// window, "Caption" (defaultCaption, code-page text, when missing), every
// control of the table in its order, and last the maximized state.
void readSettings(const QString& programPath, platform::ui::Form& form,
                  std::string_view defaultCaption, std::span<const StoredControl> controls);

// The close handler's writes: "Top", "Left", "Width", "Height" of the outer
// rectangle in screen pixels (the one a maximized window comes back to),
// "Caption", "InitMax", then every control of the table in its order.
// A write the system refuses shows its error box once and lets the close go
// on, the settings unsaved: no place could take them, so every further close
// would be refused alike and the window could not be closed. Other errors
// (an interval that does not convert, the user's own input) stop the writes
// at that key and leave the window open.
void writeSettings(const QString& programPath, const platform::ui::Form& form,
                   std::span<const StoredControl> controls);

} // namespace portlook::kit
