#pragma once
// A memo's Lines.Add: the line goes in after the last one and the caret
// behind it, so the memo scrolls the new line into view.

class QPlainTextEdit;
class QString;

namespace platform::ui {

void addMemoLine(QPlainTextEdit* memo, const QString& line);

} // namespace platform::ui
