#pragma once
// The serial component's own port-selection dialog, asked when a port with
// number 0 opens: a modal dialog (objectName "PortPrompt") listing
// platform::availablePorts() by name and device in "PortList", an editable
// "PortEdit" that takes any port name or device path, and OK / Cancel. OK
// gives the edit's text to open, Cancel (or closing) fails the open.

namespace platform::ui {

void installPortPrompt();

} // namespace platform::ui
