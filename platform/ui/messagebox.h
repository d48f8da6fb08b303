#pragma once
// Message boxes with one OK button. A box blocks its caller in a nested event
// loop, in which timers and port triggers keep arriving. A box with no owner
// leaves the other windows usable; an owner is disabled while its box is open
// (and enabled again afterwards, unless it was disabled before).

#include "text/ansi.h"

#include <functional>

class QWidget;

namespace platform::ui {

enum class MessageIcon { None, Information, Warning, Error, Question };

struct MessageBoxRequest {
    QWidget* owner = nullptr;
    AnsiString caption;
    AnsiString text;
    MessageIcon icon = MessageIcon::None;
    CodePage codePage = CodePage::Cp936; // of caption and text
};

// Shows the box and returns when it is closed. Line breaks may be "\r\n".
void messageBox(QWidget* owner, const AnsiString& text, const AnsiString& caption,
                MessageIcon icon);
// ShowMessage: the application title as caption, no icon, owned by the active
// window (none when no window of the program is active).
void showMessage(const AnsiString& text);

// Test hook: when set, called instead of showing a real box, with the owner
// already disabled. An empty handler brings the real boxes back.
using MessageHandler = std::function<void(const MessageBoxRequest&)>;
void setMessageHandler(MessageHandler handler);
MessageHandler messageHandler();

} // namespace platform::ui
