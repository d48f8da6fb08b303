// The append queue: the one place that knows the document lags behind the
// appends. Appends change the text at once as the box's members read it;
// the document takes them at the paint slot, in pieces of kAppendPiece
// characters, or as soon as anything reads it: every member that reads or
// changes the content, and every input event, settles first.
//
// Invariants:
// - After settle() no append is pending: the document holds the whole text.
// - The pending appends hold fewer than kAppendPiece characters between
//   two appends.

#include "richedit/richedit.h"

#include "richedit/paintpace.h"
#include "richedit/richeditparts.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <string_view>
#include <utility>
#include <vector>

namespace platform {

using namespace richedit_parts;

namespace {

// The lead byte that the bytes end with when it has no trail byte yet, or -1.
int loneLeadAtEnd(std::string_view bytes) {
    std::size_t last = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += charSizeAt(bytes, i))
        last = i;
    if (last + 1 != bytes.size())
        return -1;
    const auto b = static_cast<unsigned char>(bytes[last]);
    return b >= 0x81 && b <= 0xFE ? b : -1;
}

} // namespace

void RichEdit::addLine(const AnsiString& text) {
    queue({toLineFeeds(text), true, false});
    m_pendingLead = -1;
}

void RichEdit::appendToLastLine(const AnsiString& text) {
    const bool join = m_pendingLead >= 0 && !text.empty();
    const AnsiString joined = join ? AnsiString(1, char(m_pendingLead)) + text : AnsiString();
    const std::string_view bytes = join ? std::string_view(joined) : std::string_view(text);
    const int lead = text.empty() ? m_pendingLead : loneLeadAtEnd(bytes);
    queue({toLineFeeds(bytes), false, join});
    m_pendingLead = lead;
}

void RichEdit::queue(Append a) {
    ++m_changes;
    m_appendedCharacters += a.text.size();
    m_appends.push_back(std::move(a));
    // A flood goes in in pieces of a bounded size between two paint slots:
    // one edit's cost grows with its text.
    if (m_appendedCharacters >= kAppendPiece)
        applyAppends();
    Q_ASSERT(m_appendedCharacters < kAppendPiece);
    schedulePaint();
}

void RichEdit::settle() const {
    if (!m_appends.empty())
        const_cast<RichEdit*>(this)->applyAppends();
    Q_ASSERT(m_appends.empty() && m_appendedCharacters == 0);
}

void RichEdit::applyAppends() {
    if (m_appends.empty())
        return;
    const std::vector<Append> appends = joined(std::exchange(m_appends, {}));
    m_appendedCharacters = 0;
    // The scroll bar shows where the appends leave it, not each step.
    auto* scrollBar =
        verticalScrollBar() == m_scrollBar ? static_cast<ViewScrollBar*>(m_scrollBar) : nullptr;
    if (scrollBar)
        scrollBar->hold();
    QTextDocument* doc = QTextEdit::document();
    releaseGlyphs(false);
    NoUndo noUndo(doc);
    const Appending appending(m_appending);
    QTextCursor c(doc);
    // One edit: the appends are laid out once, not line by line.
    c.beginEditBlock();
    int from = -1;
    for (const Append& a : appends) {
        const int at = insertAppend(c, a);
        if (from < 0)
            from = at;
    }
    const BreakPointAhead ahead = breakPointAhead(c);
    keepGlyphs(doc->findBlock(from));
    c.endEditBlock();
    if (ahead.at < 0) {
        breakLongParagraphs(doc->findBlock(from));
    } else if (ahead.predicted || breakPointHolds(ahead)) {
        breakLongParagraphs(doc->findBlock(from), doc->findBlock(ahead.at));
    } else {
        // Rows broke elsewhere: the paragraph goes back whole and is broken
        // after its layout, and no break point is made ahead at this width again.
        m_noBreakAheadAt = doc->textWidth();
        const QTextBlockFormat format = doc->findBlock(ahead.at).blockFormat();
        QTextCursor join(doc);
        join.beginEditBlock();
        join.setPosition(ahead.at + 1);
        join.deletePreviousChar();
        join.setBlockFormat(format);
        join.endEditBlock();
        breakLongParagraphs(doc->findBlock(from));
    }
    // The width of a row, for the next break point ahead: predicted, or from the newest
    // paragraph laid out.
    const QTextBlock last = doc->lastBlock();
    const RowLayout* layout = rows();
    if (const std::optional<QRectF> row =
            layout ? layout->predictedLastRowRect(last) : std::nullopt) {
        m_rowWidth = row->width();
        m_rowsAtWidth = doc->textWidth();
    } else {
        doc->documentLayout()->blockBoundingRect(last);
        if (last.layout() && last.layout()->lineCount() > 0) {
            m_rowWidth = last.layout()->lineAt(0).width();
            m_rowsAtWidth = doc->textWidth();
        }
    }
    trimToBound();
    // The caret goes to the end with every append, as in the rich-edit
    // control; once there it follows the appends by itself.
    const QTextCursor caret = QTextEdit::textCursor();
    if (caret.hasSelection() || caret.position() != doc->characterCount() - 1) {
        c.movePosition(QTextCursor::End);
        QTextEdit::setTextCursor(c);
    }
    if (scrollBar && !m_held)
        scrollBar->release();
}

// Text that joins the line the append before it ends goes in with it, in
// one insert. A line that ends with a break is not joined: the next text
// joins the line before that break.
std::vector<RichEdit::Append> RichEdit::joined(std::vector<Append> appends) {
    std::vector<Append> out;
    out.reserve(appends.size());
    for (Append& a : appends) {
        if (!out.empty() && !a.newLine && !a.replaceLast &&
            !out.back().text.endsWith(QLatin1Char('\n')))
            out.back().text += a.text;
        else
            out.push_back(std::move(a));
    }
    return out;
}

int RichEdit::insertAppend(QTextCursor& c, const Append& a) {
    QTextDocument* doc = QTextEdit::document();
    const bool empty = doc->characterCount() <= 1;
    // A break point at the very end of a paragraph leaves an empty
    // continuation: the last line is empty when its paragraph and those are.
    QTextBlock line = doc->lastBlock();
    while (line.length() <= 1 && line != doc->begin() && rtf::continuesPrevious(line))
        line = line.previous();
    // A break at the very end of the text opens no line of its own.
    const bool trailingBreak = !empty && line.length() <= 1 && line != doc->begin();
    QTextBlock end = !a.newLine && trailingBreak ? line.previous() : doc->lastBlock();
    // Text goes in before empty continuations, behind the text they continue.
    while (end.length() <= 1 && end != doc->begin() && rtf::continuesPrevious(end))
        end = end.previous();
    // Placed, not moved: a cursor that moves lays out the paragraph it
    // leaves, which the append is about to change.
    c.setPosition(end.position() + end.length() - 1);
    if (a.newLine && !empty && !trailingBreak)
        c.insertBlock(lineFormat(c.blockFormat(), false));
    if (a.replaceLast && c.position() > 0 &&
        doc->characterAt(c.position() - 1) == QChar(QChar::ReplacementCharacter))
        c.deletePreviousChar();
    const int from = c.block().position();
    const qsizetype firstBreak = a.text.indexOf(QLatin1Char('\n'));
    if (firstBreak < 0) {
        c.insertText(a.text);
        return from;
    }
    // Once in a line of its own, the cursor's paragraph format is that of
    // a line: the lines after it go in with one insert, which gives each
    // new paragraph that format.
    c.insertText(a.text.left(firstBreak));
    c.insertBlock(lineFormat(c.blockFormat(), false));
    c.insertText(a.text.mid(firstBreak + 1));
    return from;
}

bool RichEdit::event(QEvent* e) {
    if (readsContent(e->type()))
        settle();
    const bool handled = QTextEdit::event(e);
    if (e->type() == QEvent::FontChange)
        layOutUnshaped(); // the document has just taken the new font
    return handled;
}

QTextDocument* RichEdit::document() const {
    settle();
    return QTextEdit::document();
}

QString RichEdit::toPlainText() const {
    settle();
    return QTextEdit::toPlainText();
}

QTextCursor RichEdit::textCursor() const {
    settle();
    return QTextEdit::textCursor();
}

void RichEdit::setTextCursor(const QTextCursor& cursor) {
    settle();
    QTextEdit::setTextCursor(cursor);
}

void RichEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    settle();
    QTextEdit::moveCursor(operation, mode);
}

QRect RichEdit::cursorRect(const QTextCursor& cursor) const {
    settle();
    return QTextEdit::cursorRect(cursor);
}

QRect RichEdit::cursorRect() const {
    settle();
    return QTextEdit::cursorRect();
}

void RichEdit::clear() {
    m_appends.clear();
    m_appendedCharacters = 0;
    m_pendingLead = -1;
    ++m_changes;
    QTextEdit::clear();
    m_richContent = false; // nothing is left of it
    followContent();
}

void RichEdit::selectAll() {
    settle();
    QTextEdit::selectAll();
}

void RichEdit::copy() {
    settle();
    QTextEdit::copy();
}

void RichEdit::cut() {
    settle();
    QTextEdit::cut();
}

void RichEdit::paste() {
    settle();
    QTextEdit::paste();
}

void RichEdit::undo() {
    settle();
    QTextEdit::undo();
}

void RichEdit::redo() {
    settle();
    QTextEdit::redo();
}

} // namespace platform
