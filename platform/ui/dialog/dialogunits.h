#pragma once
// Dialog units: a quarter of the dialog font's average character width
// across, an eighth of its height down, as dialog templates measure.

#include <QFont>
#include <QRect>

namespace platform::ui {

struct DialogBaseUnits {
    int x = 0; // average width of "A".."Z" "a".."z", rounded
    int y = 0; // character height of the font
};

DialogBaseUnits dialogBaseUnits(const QFont& font);

// A template rectangle in dialog units as client pixels.
QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);

} // namespace platform::ui
