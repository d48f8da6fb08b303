/*
 * Appends a line, then puts the caret at the end and scrolls it into view.
 */
#include "ui/memo.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace platform::ui {

void addMemoLine(QPlainTextEdit* memo, const QString& line) {
    memo->appendPlainText(line);
    QTextCursor end = memo->textCursor();
    end.movePosition(QTextCursor::End);
    memo->setTextCursor(end);
    memo->ensureCursorVisible();
}

} // namespace platform::ui
