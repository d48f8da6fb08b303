#pragma once
// What every console window keeps alike in its settings file: the stored
// item of a line-setting box, the maximized state, and the outer rectangle
// and caption written at close.

#include "profile/inifile.h"

#include <cstdint>
#include <functional>

class QComboBox;

namespace platform::ui {
class Form;
} // namespace platform::ui

namespace portlook {

// Selects the stored item: -1 keeps the design text, an index that names no
// item leaves no selection and an empty text. No handler of the box runs.
void selectStoredItem(QComboBox* box, std::int32_t index);

// The stored "Top", "Left", "Width" and "Height", set on the window in this
// order; a rectangle that does not lie on a screen (a hand-edited or
// foreign file) brings the window up on the screen instead.
void setStoredBounds(platform::ui::Form& form, std::int32_t top, std::int32_t left,
                     std::int32_t width, std::int32_t height);

// "InitMax" lives in "parameter", where every file the program wrote holds
// it; a hand-made "Form" entry still counts when "parameter" has none.
void readWindowState(platform::IniFile& ini, platform::ui::Form& form);

// "Top", "Left", "Width", "Height" from the outer rectangle in screen pixels
// (the maximized one for a maximized window), "Caption", then "InitMax".
void writeWindowBounds(platform::IniFile& ini, const platform::ui::Form& form);

// Runs a close handler's writes. A write the system refuses shows its error
// box once and lets the close go on, the settings unsaved: no place could
// take them, so every further close would be refused alike and the window
// could not be closed. Other errors (an interval that does not convert, the
// user's own input) still leave the window open.
void writeOnClose(const std::function<void()>& writes);

// Closes the settings file however the handler ends.
class IniFileCloser {
public:
    explicit IniFileCloser(platform::IniFile& ini) : m_ini(ini) {}
    ~IniFileCloser() { m_ini.close(); }
    IniFileCloser(const IniFileCloser&) = delete;
    IniFileCloser& operator=(const IniFileCloser&) = delete;

private:
    platform::IniFile& m_ini;
};

} // namespace portlook
