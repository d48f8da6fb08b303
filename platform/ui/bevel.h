#pragma once
// One pixel ring of a framework bevel: raised is light at the top and left,
// lowered (sunken) is dark there.

class QPainter;
class QPalette;
class QRect;

namespace platform::ui {

void drawBevelRing(QPainter& p, const QRect& r, const QPalette& palette, bool raised);

} // namespace platform::ui
