#include "richedit/richedit.h"

#include "richedit/replacefile.h"
#include "richedit/rtf.h"
#include "richedit/textbuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

namespace platform {

namespace {

AnsiString withPath(std::string_view utf8Format, const QString& path) {
    return ansi(utf8Format) + fromQString(QDir::toNativeSeparators(path));
}

QString toLineFeeds(const AnsiString& text) {
    QString s = toQString(text);
    s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

// A paragraph format that continues the paragraph before it, or starts a
// line of its own.
QTextBlockFormat lineFormat(QTextBlockFormat format, bool continuation) {
    if (continuation)
        format.setProperty(rtf::kContinuationProperty, true);
    else
        format.clearProperty(rtf::kContinuationProperty);
    return format;
}

// Programmatic changes are not undoable, as in the rich-edit control.
class NoUndo {
public:
    explicit NoUndo(QTextDocument* doc) : m_doc(doc), m_was(doc->isUndoRedoEnabled()) {
        m_doc->setUndoRedoEnabled(false);
    }
    ~NoUndo() { m_doc->setUndoRedoEnabled(m_was); }

private:
    QTextDocument* m_doc;
    bool m_was;
};

} // namespace

RichEdit::RichEdit(QWidget* parent) : QTextEdit(parent) {
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // As the rich-edit control by default: Tab moves to the next control.
    setTabChangesFocus(true);
}

QString RichEdit::logicalText() const {
    QString out;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin() && !rtf::continuesPrevious(b))
            out += QLatin1Char('\n');
        out += b.text();
    }
    // Shift+Enter breaks a line inside a paragraph; it is a line break all
    // the same, as in the rich-edit control.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
}

AnsiString RichEdit::text() const {
    QString s = logicalText();
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return fromQString(s);
}

void RichEdit::setText(const AnsiString& text) {
    NoUndo noUndo(document());
    setPlainText(toLineFeeds(text));
}

int RichEdit::lineCount() const {
    const QString s = logicalText();
    if (s.isEmpty())
        return 0;
    const int breaks = static_cast<int>(s.count(QLatin1Char('\n')));
    return s.endsWith(QLatin1Char('\n')) ? breaks : breaks + 1;
}

AnsiString RichEdit::line(int i) const {
    return fromQString(logicalText().section(QLatin1Char('\n'), i, i));
}

void RichEdit::addLine(const AnsiString& text) {
    appendPlain(toLineFeeds(text), true);
}

void RichEdit::appendToLastLine(const AnsiString& text) {
    appendPlain(toLineFeeds(text), false);
}

void RichEdit::appendPlain(const QString& text, bool newLine) {
    QTextDocument* doc = document();
    NoUndo noUndo(doc);
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    const QTextBlock last = doc->lastBlock();
    const bool empty = doc->characterCount() <= 1;
    // A break at the very end of the text opens no line of its own.
    const bool trailingBreak = !empty && last.text().isEmpty() && last != doc->begin();
    if (!newLine && trailingBreak) {
        c.movePosition(QTextCursor::PreviousBlock);
        c.movePosition(QTextCursor::EndOfBlock);
    } else if (newLine && !empty && !trailingBreak) {
        c.insertBlock(lineFormat(c.blockFormat(), false));
    }
    const QStringList pieces = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0)
            c.insertBlock(lineFormat(c.blockFormat(), false));
        c.insertText(pieces[i]);
        // Cut a long paragraph where the view wraps it anyway: the view looks
        // the same and the next insert lays out only the short remainder.
        QTextBlock b = c.block();
        if (b.length() - 1 > kSoftParagraph) {
            doc->documentLayout()->blockBoundingRect(b);
            int cut = b.length() - 1;
            if (const QTextLayout* layout = b.layout(); layout && layout->lineCount() >= 2) {
                const int start = layout->lineAt(layout->lineCount() - 1).textStart();
                if (start > 0)
                    cut = start;
            }
            QTextCursor split(doc);
            split.setPosition(b.position() + cut);
            split.insertBlock(lineFormat(b.blockFormat(), true));
            c.movePosition(QTextCursor::EndOfBlock);
            if (c.block() != split.block()) {
                c = split;
                c.movePosition(QTextCursor::EndOfBlock);
            }
        }
    }
    c.movePosition(QTextCursor::End);
    setTextCursor(c);
    ensureCursorVisible();
}

int RichEdit::toDocument(int logical) const {
    int joins = 0; // continuation separators before the block
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (rtf::continuesPrevious(b))
            ++joins;
        const int start = b.position() - joins;
        if (logical <= start + b.length() - 1 || !b.next().isValid())
            return std::min(b.position() + std::max(0, logical - start),
                            b.position() + b.length() - 1);
    }
    return 0;
}

int RichEdit::toLogical(int document) const {
    int joins = 0;
    for (QTextBlock b = this->document()->begin(); b.isValid(); b = b.next()) {
        if (rtf::continuesPrevious(b))
            ++joins;
        if (document < b.position() + b.length())
            return document - joins;
    }
    return document - joins;
}

QMimeData* RichEdit::createMimeDataFromSelection() const {
    const QTextCursor c = textCursor();
    bool cut = false;
    for (QTextBlock b = document()->findBlock(c.selectionStart()).next();
         !cut && b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
        cut = rtf::continuesPrevious(b);
    if (!cut)
        return QTextEdit::createMimeDataFromSelection();
    // The formatted copy would break the line at each internal cut.
    auto* data = new QMimeData;
    data->setText(logicalText().mid(selStart(), selLength()));
    return data;
}

void RichEdit::keyPressEvent(QKeyEvent* e) {
    // At an internal cut the end of one paragraph and the start of the next
    // are one logical place. Stand on the side the key moves away from, so
    // that the key acts on a character and not on the invisible cut.
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const bool atCutStart = c.atBlockStart() && rtf::continuesPrevious(block);
    const bool atCutEnd = c.atBlockEnd() && rtf::continuesPrevious(block.next());
    const bool selecting =
        e->matches(QKeySequence::SelectPreviousChar) || e->matches(QKeySequence::SelectNextChar);
    int to = -1;
    if (e->matches(QKeySequence::MoveToPreviousChar) ||
        e->matches(QKeySequence::SelectPreviousChar))
        to = atCutStart && (selecting || !c.hasSelection()) ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::MoveToNextChar) || e->matches(QKeySequence::SelectNextChar))
        to = atCutEnd && (selecting || !c.hasSelection()) ? block.next().position() : -1;
    else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        to = atCutStart && !c.hasSelection() ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::Delete))
        to = atCutEnd && !c.hasSelection() ? block.next().position() : -1;
    if (to >= 0) {
        c.setPosition(to, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
    }
    QTextEdit::keyPressEvent(e);
    if (e->matches(QKeySequence::InsertParagraphSeparator) && !isReadOnly())
        startOwnLine(textCursor().block());
}

// A break the user makes is a line break, also where the paragraph it split
// continued the one before: the new paragraph took that paragraph's format.
// Part of the user's edit for undo.
void RichEdit::startOwnLine(const QTextBlock& block) {
    if (!rtf::continuesPrevious(block))
        return;
    QTextCursor c(block);
    c.joinPreviousEditBlock();
    c.setBlockFormat(lineFormat(block.blockFormat(), false));
    c.endEditBlock();
}

int RichEdit::selStart() const {
    return toLogical(textCursor().selectionStart());
}

int RichEdit::selLength() const {
    return toLogical(textCursor().selectionEnd()) - selStart();
}

void RichEdit::setSelection(int start, int length) {
    QTextCursor c(document());
    c.setPosition(toDocument(start));
    c.setPosition(toDocument(start + length), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

int RichEdit::findText(const QString& what, int from) const {
    const QString s = logicalText();
    if (what.isEmpty() || from < 0 || from > s.size())
        return -1;
    return static_cast<int>(s.indexOf(what, from, Qt::CaseSensitive));
}

void RichEdit::saveToFile(const QString& path) const {
    switch (replaceFile(path, rtf::write(*document()))) {
    case ReplaceResult::Done:
        return;
    case ReplaceResult::NotCreated:
        throw FileCreateError(withPath("不能创建文件 ", path));
    case ReplaceResult::NotWritten:
        throw StreamError("Failed to Save Stream");
    }
}

void RichEdit::loadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileOpenError(withPath("不能打开文件 ", path));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StreamError("Failed to Load Stream");
    NoUndo noUndo(document());
    if (rtf::isRtf(data)) {
        rtf::read(data, *document());
    } else {
        const QString text = toLineFeeds(data.toStdString());
        TextBuilder builder(*document());
        const QTextCharFormat format = builder.defaultFormat();
        for (qsizetype at = 0;;) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
            builder.text(text.mid(at, end < 0 ? -1 : end - at), format);
            if (end < 0)
                break;
            builder.lineBreak();
            at = end + 1;
        }
        builder.finish();
    }
    moveCursor(QTextCursor::Start);
}

} // namespace platform
