#pragma once
// The program's pictures, drawn here: icon 128 (32 x 32 and 16 x 16 in the
// sixteen standard colours) and the logo bitmap 133 (55 x 48).

#include <QIcon>
#include <QPixmap>

namespace rtucheck {

QIcon programIcon();
QPixmap logoBitmap();

} // namespace rtucheck
