// Continuations: a long line is kept as a first paragraph and its
// continuations, which join it without a break. Here the paragraphs are
// broken, and logical positions (a line break counts one, a continuation
// none) are mapped to the document's for the keys, selection, clipboard,
// search, save and the accessible text.
//
// Invariants:
// - A line break point falls at the start of a row of the paragraph it
//   breaks, or at its end: the view shows the same rows either way.
// - A break point made ahead holds only where Qt's rows came as predicted;
//   otherwise it is taken back in the same append.
// - A break point falls past its paragraph's start, so the first paragraph is
//   never a continuation.

#include "richedit/richedit.h"

#include "richedit/advances.h"
#include "richedit/fastpaths.h"
#include "richedit/hexcells.h"
#include "richedit/richeditparts.h"
#include "richedit/rowbreaker.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <vector>

namespace platform {

using namespace richedit_parts;

QString RichEdit::logicalText() const {
    settle();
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

// Breaks each long paragraph from `from` on where the view wraps it anyway, at
// the start of its last row: the view looks the same and the next append
// lays out only the short remainder.
void RichEdit::breakLongParagraphs(QTextBlock from, QTextBlock until) {
    QTextDocument* doc = QTextEdit::document();
    const RowLayout* rows = this->rows();
    std::vector<std::pair<int, QTextBlockFormat>> points;
    for (QTextBlock b = from; b.isValid() && b != until; b = b.next()) {
        if (b.length() - 1 <= kSoftParagraph)
            continue;
        int point = b.length() - 1;
        if (const std::optional<int> predicted = rows ? rows->predictedLastRow(b) : std::nullopt) {
            if (*predicted > 0)
                point = *predicted;
        } else {
            doc->documentLayout()->blockBoundingRect(b);
            if (const QTextLayout* layout = b.layout(); layout && layout->lineCount() >= 2) {
                const int start = layout->lineAt(layout->lineCount() - 1).textStart();
                if (start > 0)
                    point = start;
            }
        }
        Q_ASSERT(point > 0 && point <= b.length() - 1);
        points.emplace_back(b.position() + point, b.blockFormat());
    }
    if (points.empty())
        return;
    QTextCursor split(doc);
    split.beginEditBlock();
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        split.setPosition(it->first);
        split.insertBlock(lineFormat(it->second, true));
    }
    keepGlyphs(from);
    split.endEditBlock();
}

// Hexadecimal text breaks only after its blanks, and each of its characters
// has an advance of its own: its rows can be predicted before Qt lays it out, in
// the width the rows had at the last append. What Qt then lays out is
// checked (breakPointHolds), and a break point that misses is taken back.
RichEdit::BreakPointAhead RichEdit::breakPointAhead(QTextCursor& c) {
    QTextDocument* doc = QTextEdit::document();
    const QTextBlock last = doc->lastBlock();
    const QString text = last.text();
    if (!fastPathOn(FastPath::BreakAhead) || text.size() <= kSoftParagraph || m_rowWidth <= 0 ||
        doc->textWidth() != m_rowsAtWidth || doc->textWidth() == m_noBreakAheadAt)
        return {};
    if (!HexMetrics::isHex(text))
        return {};
    const QFont font = c.charFormat().font().resolve(doc->defaultFont());
    BreakPointAhead ahead;
    int rowStart = 0;
    if (const auto exact = HexMetrics::of(font, doc->defaultTextOption().flags())) {
        // Predicted in whole pixels, as Qt lays the rows out: nothing to check.
        if (!exact->rowStarts(text, m_rowWidth, ahead.starts))
            return {};
        rowStart = ahead.starts.back();
        ahead.starts.pop_back();
        ahead.predicted = true;
    } else {
        if (!m_advances || m_advances->font() != font)
            m_advances.emplace(font);
        const Advances& advance = *m_advances;
        if (!breakRows(
                text, m_rowWidth, [&advance](char16_t c) { return advance.of(c); }, ahead.starts))
            return {};
        rowStart = ahead.starts.back();
        ahead.starts.pop_back();
    }
    if (ahead.starts.empty())
        return {};
    Q_ASSERT(rowStart > 0 && rowStart < text.size());
    ahead.at = last.position() + rowStart;
    c.setPosition(ahead.at);
    c.insertBlock(lineFormat(last.blockFormat(), true));
    c.setPosition(doc->characterCount() - 1);
    return ahead;
}

// The rows before the break point came as predicted, and the first word after it would
// not have fitted in the last of them.
bool RichEdit::breakPointHolds(const BreakPointAhead& ahead) const {
    QTextDocument* doc = QTextEdit::document();
    const QTextBlock head = doc->findBlock(ahead.at); // the break ends it
    const QTextBlock tail = head.next();
    doc->documentLayout()->blockBoundingRect(head);
    doc->documentLayout()->blockBoundingRect(tail);
    const QTextLayout* h = head.layout();
    const QTextLayout* t = tail.layout();
    if (!h || !t || h->lineCount() != static_cast<int>(ahead.starts.size()) || t->lineCount() < 1)
        return false;
    for (int i = 0; i < h->lineCount(); ++i)
        if (h->lineAt(i).textStart() != ahead.starts[static_cast<std::size_t>(i)])
            return false;
    const QString text = tail.text();
    const int wordEnd = static_cast<int>(text.indexOf(QLatin1Char(' ')));
    const QTextLine first = t->lineAt(0);
    const double word =
        first.cursorToX(wordEnd < 0 ? static_cast<int>(text.size()) : wordEnd) - first.cursorToX(0);
    const QTextLine row = h->lineAt(h->lineCount() - 1);
    return row.horizontalAdvance() + word > row.width();
}

int RichEdit::toDocument(int logical, bool after) const {
    int joins = 0; // continuation separators before the block
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (rtf::continuesPrevious(b))
            ++joins;
        const int start = b.position() - joins;
        const int end = start + b.length() - 1;
        // At a break point the end of one paragraph and the start of the next are
        // one place; `after` takes the side of the text that follows.
        if (after && logical == end && b.next().isValid() && rtf::continuesPrevious(b.next()))
            continue;
        if (logical <= end || !b.next().isValid())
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
    settle();
    const QTextCursor c = textCursor();
    bool continued = false;
    for (QTextBlock b = document()->findBlock(c.selectionStart()).next();
         !continued && b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
        continued = rtf::continuesPrevious(b);
    if (!continued)
        return QTextEdit::createMimeDataFromSelection();
    // The formatted copy would break the line at each break point.
    auto* data = new QMimeData;
    data->setText(logicalText().mid(selStart(), selLength()));
    return data;
}

void RichEdit::keyPressEvent(QKeyEvent* e) {
    // At a line break point the end of one paragraph and the start of the next
    // are one logical place. Stand on the side the key moves away from, so
    // that the key acts on a character and not on the invisible break point.
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const bool atContinuationStart = c.atBlockStart() && rtf::continuesPrevious(block);
    const bool atContinuationEnd = c.atBlockEnd() && rtf::continuesPrevious(block.next());
    const bool selecting =
        e->matches(QKeySequence::SelectPreviousChar) || e->matches(QKeySequence::SelectNextChar);
    int to = -1;
    if (e->matches(QKeySequence::MoveToPreviousChar) ||
        e->matches(QKeySequence::SelectPreviousChar))
        to = atContinuationStart && (selecting || !c.hasSelection()) ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::MoveToNextChar) || e->matches(QKeySequence::SelectNextChar))
        to = atContinuationEnd && (selecting || !c.hasSelection()) ? block.next().position() : -1;
    else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        to = atContinuationStart && !c.hasSelection() ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::Delete))
        to = atContinuationEnd && !c.hasSelection() ? block.next().position() : -1;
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
    c.setPosition(toDocument(start, length > 0));
    c.setPosition(toDocument(start + length, length < 0), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

int RichEdit::findText(const QString& what, int from) const {
    const QString s = logicalText();
    if (what.isEmpty() || from < 0 || from > s.size())
        return -1;
    return static_cast<int>(s.indexOf(what, from, Qt::CaseSensitive));
}

} // namespace platform
