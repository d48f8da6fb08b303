#pragma once
// The program's icon MAINICON: 32 x 32 pixels in the 16 standard colours.

#include <QIcon>

namespace stationprobe {

QIcon programIcon();

} // namespace stationprobe
