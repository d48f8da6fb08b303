#pragma once
// The program's own pictures, drawn at run time: the icon (a serial plug
// with its cable) and the about window's logo.

#include <QIcon>
#include <QPixmap>

namespace portlook {

// 16 x 16 and 32 x 32.
QIcon programIcon();
// A JPEG picture of 220 x 86, decoded as the image control shows it.
QPixmap aboutLogo();

} // namespace portlook
