#pragma once
// The framework's input box: a modal dialog with a caption, a prompt, an edit
// of at most 255 characters (bytes of the code page: a Chinese character
// counts 2) that starts with the default text, OK and Cancel.
// OK gives the edited text; Cancel or closing the dialog gives the default.

#include "text/ansi.h"

#include <functional>
#include <optional>

class QWidget;

namespace platform::ui {

constexpr int kInputBoxMaxLength = 255;

AnsiString inputBox(const AnsiString& caption, const AnsiString& prompt,
                    const AnsiString& defaultText);

// Tests answer input boxes through this instead of the dialog: the handler
// gets caption, prompt and default and returns the text typed and confirmed
// with OK, or nothing for Cancel. An empty handler brings the dialog back.
using InputBoxHandler = std::function<std::optional<AnsiString>(
    const AnsiString& caption, const AnsiString& prompt, const AnsiString& defaultText)>;
void setInputBoxHandler(InputBoxHandler handler);

} // namespace platform::ui
