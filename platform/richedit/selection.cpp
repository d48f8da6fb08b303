// A running line selected as one: the highlight of a selection shows no
// step at a continuation, and a triple click selects the logical line, all
// its paragraphs.
//
// Invariants:
// - A triple click's selection starts at a line's first paragraph and ends
//   at the start of the next line, or at the end.

#include "richedit/richedit.h"

#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A blank that a row may end with, drawn as nothing.
bool isBlank(QChar c) {
    return c.isSpace() && c != QChar::Nbsp;
}

} // namespace

void RichEdit::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    endHighlightsAtContinuations(e->region());
}

// Qt draws a selection that goes on past the end of a paragraph over the
// blanks its last row ends with and a quarter of a row beyond, where a row
// inside a paragraph has its highlight end at its last character. At an
// line break point that shows as a step in the highlight: the step is painted
// again as the line in one paragraph shows it, the background and what the
// row draws there (the blanks, the edge of the character before them). The
// caret stands at the end of the selection, where the step ends.
void RichEdit::endHighlightsAtContinuations(const QRegion& region) {
    const QTextCursor selection = QTextEdit::textCursor();
    const std::optional<QRgb> base = selection.hasSelection() ? plainBackground() : std::nullopt;
    if (!base)
        return;
    QTextDocument* doc = QTextEdit::document();
    const QScrollBar* across = horizontalScrollBar();
    const QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(),
                        verticalScrollBar()->value());
    const QRect shown = region.boundingRect().translated(offset);
    const int first = doc->documentLayout()->hitTest(QPointF(0, shown.top()), Qt::FuzzyHit);
    QPainter painter;
    for (QTextBlock b = doc->findBlock(std::max(selection.selectionStart(), first));
         b.isValid() && b.position() < selection.selectionEnd() &&
         placeOf(b).top() <= shown.bottom();
         b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (!rtf::continuesPrevious(b.next()) || !layout || layout->lineCount() == 0 ||
            b.textDirection() != Qt::LeftToRight)
            continue;
        const QTextLine row = layout->lineAt(layout->lineCount() - 1);
        const QString text = b.text();
        int blanks = row.textStart() + row.textLength(); // where the row's blanks start
        while (blanks > row.textStart() && isBlank(text[blanks - 1]))
            --blanks;
        const int from = selection.selectionStart() - b.position();
        const int to = selection.selectionEnd() - b.position();
        if (to <= blanks || from >= b.length())
            continue;
        // Where the line in one paragraph ends the row's highlight: at its
        // last character where the row is selected whole, and on a whole
        // pixel where the selection starts or ends in the row.
        const int rowStart = row.textStart();
        const int rowEnd = rowStart + row.textLength();
        const qreal x = layout->position().x();
        const qreal last = x + row.cursorToX(blanks);
        const qreal left = from >= blanks                    ? std::floor(x + row.cursorToX(from))
                           : from < rowStart && to >= rowEnd ? last
                                                             : std::ceil(last);
        const qreal right =
            to < b.length() ? std::ceil(x + row.cursorToX(to))
                            : std::ceil(x + row.naturalTextRect().right() + row.height() / 4) + 1;
        if (right <= left)
            continue;
        const qreal top = layout->position().y() + row.y();
        if (!painter.isActive()) {
            painter.begin(viewport());
            painter.setClipRegion(region);
            painter.translate(-offset);
        }
        const QRectF step(left, top, right - left, std::ceil(top + row.height()) - top);
        painter.save();
        painter.setClipRect(step, Qt::IntersectClip);
        painter.fillRect(step, QColor::fromRgba(*base));
        painter.setPen(palette().color(QPalette::Text));
        layout->draw(&painter, QPointF(), {}, step);
        painter.restore();
    }
}

// Qt's text box selects one paragraph on a triple click; with a line broken
// into several, the selection is taken on to the line's ends, as it would
// be on the line in one paragraph: from its start to the start of the next
// line, or the end.
void RichEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QTextEdit::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) {
        m_sinceDoubleClick.start();
        m_doubleClickAt = e->position().toPoint();
    }
}

void RichEdit::mousePressEvent(QMouseEvent* e) {
    const bool third = e->button() == Qt::LeftButton && m_sinceDoubleClick.isValid() &&
                       !m_sinceDoubleClick.hasExpired(QApplication::doubleClickInterval()) &&
                       (e->position().toPoint() - m_doubleClickAt).manhattanLength() <
                           QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    QTextEdit::mousePressEvent(e);
    // As Qt selected the paragraph under the click.
    const QTextCursor c = QTextEdit::textCursor();
    m_selectingLines =
        third && c.hasSelection() &&
        c.selectionStart() == QTextEdit::document()->findBlock(c.selectionStart()).position();
    if (m_selectingLines)
        selectWholeLines();
}

// Qt goes on by its paragraphs from the one it selected.
void RichEdit::mouseMoveEvent(QMouseEvent* e) {
    QTextEdit::mouseMoveEvent(e);
    if (m_selectingLines && (e->buttons() & Qt::LeftButton))
        selectWholeLines();
}

void RichEdit::mouseReleaseEvent(QMouseEvent* e) {
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        m_selectingLines = false;
}

// The selection taken on to the ends of the logical lines it touches, its
// anchor kept on its side.
void RichEdit::selectWholeLines() {
    QTextDocument* doc = QTextEdit::document();
    QTextCursor c = QTextEdit::textCursor();
    QTextBlock first = doc->findBlock(c.selectionStart());
    while (rtf::continuesPrevious(first))
        first = first.previous();
    QTextBlock last = doc->findBlock(c.selectionEnd());
    int end = c.selectionEnd();
    if (end == c.selectionStart() || end != last.position() || rtf::continuesPrevious(last)) {
        while (rtf::continuesPrevious(last.next()))
            last = last.next();
        end = last.next().isValid() ? last.next().position() : last.position() + last.length() - 1;
    }
    Q_ASSERT(!rtf::continuesPrevious(first));
    const bool back = c.position() < c.anchor();
    if (first.position() == c.selectionStart() && end == c.selectionEnd())
        return;
    c.setPosition(back ? end : first.position());
    c.setPosition(back ? first.position() : end, QTextCursor::KeepAnchor);
    QTextEdit::setTextCursor(c);
}

} // namespace platform
