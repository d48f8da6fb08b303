#pragma once
// Enabling and disabling a control as the system does. A control that holds
// the focus keeps it while it is disabled: its window takes the keys
// meanwhile, so Enter and the space bar press nothing, and Tab goes on from
// the disabled control. Enabled again, it has the focus back unless the user
// has put the focus elsewhere. (Qt would hand the focus to the next control
// in the tab order, and a key meant for a button that just went grey would
// press the next button.)

class QWidget;

namespace platform::ui {

void setControlEnabled(QWidget* control, bool enabled);

} // namespace platform::ui
