// The paint pace: a view that takes appends lays out, repaints and scrolls
// to its newest text at most once per kPaintInterval, and never later than
// that after a change; the views of one window keep one pace (the window's
// paint hold), and the scroll bars show where a slot leaves them.
//
// Invariants:
// - A view holds its window's repaints exactly while it waits for its paint
//   slot, and its paint timer runs only then.
// - A paint slot takes every pending append before it scrolls.

#include "richedit/richedit.h"

#include "richedit/paintpace.h"
#include "richedit/rowlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QInputMethod>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace platform {

using namespace richedit_parts;

// The text box's own answer to a change of the text's size lays out the
// whole scroll area again, with each receive batch. A bounded box's bars
// take the new size as the text box sets them, without that, where no bar
// is to be shown or hidden: the vertical bar always on, the other one
// always on or off, or hidden and staying so, and the text running left to
// right. False where the text box is to answer.
bool RichEdit::followDocumentSize() {
    QScrollBar* down = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    const QSize port = viewport()->size();
    const RowLayout* layout = rows();
    const QSize size = layout ? layout->documentSize().toSize() : QSize();
    const Qt::ScrollBarPolicy policy = horizontalScrollBarPolicy();
    const bool acrossStays = policy != Qt::ScrollBarAsNeeded ||
                             (!across->isVisibleTo(this) && size.width() <= port.width());
    if (!layout || verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn || !acrossStays ||
        isRightToLeft())
        return false;
    const auto set = [](QScrollBar* bar, int maximum, int page) {
        maximum = std::max(0, maximum);
        // The scroll a shorter range makes goes out as any other scroll.
        if (bar->value() > maximum)
            bar->setValue(maximum);
        // A change of the range alone asks the scroll area to show or hide
        // its bars again, at the next pass of the loop (and to repaint them
        // and the frame), with nearly every append: there is nothing to show
        // or hide.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, maximum);
        bar->setPageStep(page);
    };
    set(across, size.width() - port.width(), port.width());
    set(down, size.height() - port.height(), port.height());
    return true;
}

void RichEdit::schedulePaint() {
    Q_ASSERT(m_held || !m_paintTimer->isActive());
    if (m_held) {
        // Under a flood of receive events Qt holds its timers back until the
        // loop is idle, which it never is: the append that finds the paint
        // slot come takes it.
        if (m_sincePaint.isValid() && m_sincePaint.elapsed() >= kPaintInterval)
            paintNow();
        return;
    }
    // A repaint asked for and not done yet takes this text along, scrolled
    // to as the paint slot does, all of it in one edit just before the
    // window paints (unless that never comes: a view no one sees).
    if (m_paintDue && m_sincePaint.elapsed() < 2 * kPaintInterval) {
        WindowPaintHold::of(window())->beforePaint(this, [view = QPointer<RichEdit>(this)] {
            if (view) {
                view->applyAppends();
                view->showNewest();
            }
        });
        return;
    }
    m_paintDue = false;
    m_held = true;
    m_hold = WindowPaintHold::of(window());
    static_cast<WindowPaintHold*>(m_hold.data())->hold(this, [this] { paintNow(); });
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : kPaintInterval;
    // Never 0: a zero timer waits for an idle loop, which a flood of
    // receive events does not leave.
    m_paintTimer->start(static_cast<int>(std::max<qint64>(1, kPaintInterval - since)));
    Q_ASSERT(m_held && m_hold);
}

// The caret (the newest text) scrolled into view; what changed repaints
// once, at the next pass of the loop.
void RichEdit::paintNow() {
    if (!m_held)
        return;
    m_paintTimer->stop(); // when another view's slot lets this one go
    // Taken while still held: the scroll bar shows only where the scroll
    // to the newest text leaves it.
    applyAppends();
    Q_ASSERT(m_appends.empty());
    m_held = false;
    showNewest();
    if (verticalScrollBar() == m_scrollBar)
        static_cast<ViewScrollBar*>(m_scrollBar)->release();
    m_paintDue = true;
    if (QPointer<QObject> hold = std::exchange(m_hold, nullptr))
        static_cast<WindowPaintHold*>(hold.data())->release(this, true);
    m_sincePaint.start();
}

// The rows that will show are laid out before the scroll to the newest
// text: until then their heights are predicted from their text.
void RichEdit::showNewest() {
    RowLayout* layout = rows();
    if (layout)
        layout->layOutLast(viewport()->height());
    if (!layout || !scrollToPredictedEnd(*layout))
        ensureCursorVisible();
}

// With the caret at the end of a paragraph whose rows are predicted, the view
// scrolls to it as ensureCursorVisible would, without laying the paragraph
// out to find the caret: a running line's paragraph is laid out by no one
// else. False where that cannot be predicted.
bool RichEdit::scrollToPredictedEnd(const RowLayout& layout) {
    QTextDocument* doc = QTextEdit::document();
    const QTextCursor caret = QTextEdit::textCursor();
    if (caret.hasSelection() || caret.position() != doc->characterCount() - 1)
        return false;
    const std::optional<QRectF> row = layout.predictedLastRowRect(doc->lastBlock());
    if (!row)
        return false;
    // The range as the document's size sets it; otherwise Qt sets it first.
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (bar->maximum() != std::max(0, layout.documentSize().toSize().height() - height))
        return false;
    const QRect r = row->toRect();
    if (r.y() < bar->value())
        bar->setValue(r.y());
    else if (r.y() + r.height() > bar->value() + height)
        bar->setValue(r.y() + r.height() - height);
    updateMicroFocus();
    return true;
}

// A scroll by half the view or more, as a running line under a flood makes
// each frame, is painted anew: moving the rest of the picture first would
// save little of the paint and cost a copy of it.
void RichEdit::scrollContentsBy(int dx, int dy) {
    QWidget* view = viewport();
    if (dx != 0 || std::abs(dy) < view->height() / 2 || !view->children().isEmpty()) {
        QTextEdit::scrollContentsBy(dx, dy);
        return;
    }
    view->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
}

} // namespace platform
