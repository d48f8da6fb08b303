#pragma once
// The framework's rich-edit box. Texts go in and out as code-page bytes; the
// view holds rich text, wraps long lines and streams RTF in and out.
//
// Lines are logical lines. A very long line (the monitor appends every
// received batch to one running line) is kept internally as several
// paragraphs that join without a break, cut where the view wraps anyway, so
// that an append costs in proportion to the appended text and not to the
// line. Text, line counts, selections, search, copying, the caret keys and
// saving all see the one logical line. The cuts follow the wrap of the width
// the view has when the text arrives; keep the vertical scroll bar always on
// so that width does not change when the text grows (a later change of width
// only moves where a long line shows a break, never its text).

#include "text/exception.h"

#include <QTextBlock>
#include <QTextEdit>

namespace platform {

// "不能打开文件 %s"
class FileOpenError : public Exception {
public:
    using Exception::Exception;
};
// "不能创建文件 %s"
class FileCreateError : public Exception {
public:
    using Exception::Exception;
};
// "Failed to Load Stream", "Failed to Save Stream"
class StreamError : public Exception {
public:
    using Exception::Exception;
};

class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);

    // Lines joined by CR LF.
    AnsiString text() const;
    void setText(const AnsiString& text);
    // The logical text with "\n" between lines, as positions count it.
    QString logicalText() const;

    // Lines.Count: a break at the very end opens no new line.
    int lineCount() const;
    AnsiString line(int i) const;
    // Lines.Add: the text becomes a new last line.
    void addLine(const AnsiString& text);
    // The text joins the end of the last line; on an empty view it becomes
    // the first line.
    void appendToLastLine(const AnsiString& text);

    // Positions and lengths in characters of logicalText(); a line break
    // counts one.
    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    // First position >= from of a case-sensitive match, -1 when none.
    int findText(const QString& what, int from) const;

    // The content as the rich-edit control streams it out: RTF, header first,
    // code page 936. Throws FileCreateError or StreamError.
    void saveToFile(const QString& path) const;
    // RTF when the file is RTF, plain code-page text otherwise. Throws
    // FileOpenError or StreamError; the content is unchanged then.
    void loadFromFile(const QString& path);

    // Paragraph length beyond which appends start a new internal paragraph.
    static constexpr int kSoftParagraph = 128;

protected:
    // Copy, cut and drag carry the logical text: no break at an internal cut.
    QMimeData* createMimeDataFromSelection() const override;
    // The caret steps, deletes and selects over an internal cut as over any
    // other place of the line: one key, one character.
    void keyPressEvent(QKeyEvent* e) override;

private:
    int toDocument(int logical) const;
    int toLogical(int document) const;
    void appendPlain(const QString& text, bool newLine);
    void startOwnLine(const QTextBlock& block);
};

} // namespace platform
