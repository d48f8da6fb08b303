#pragma once
// Application-wide pieces of the window layer: the title every box carries,
// one pass of the event loop, the fonts the windows were designed with, and
// placing a control at its design position.

#include "text/ansi.h"

#include <QFont>

class QWidget;

namespace platform::ui {

// Caption of every message box the tools show. Until a program sets it, the
// title is the program file's name without its extension, as the framework's
// default title was.
void setApplicationTitle(const AnsiString& title);
AnsiString applicationTitle();

// ProcessMessages: handle every event that waits now, once, and return.
void processMessages();

// A font of the design family at a pixel height, drawn in the installed faces
// that stand in for it (fonts.h). `family` is in the program's default code
// page.
QFont framesFont(const AnsiString& family, int pixelHeight, bool bold = false);

// Design position and size in the parent's client coordinates, in pixels.
void place(QWidget* w, int x, int y, int width, int height);
// Position only; the control takes the size its content asks for (an
// auto-sized label).
void place(QWidget* w, int x, int y);

} // namespace platform::ui
