#include "richedit/textbuilder.h"

#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextLayout>

namespace platform {

TextBuilder::TextBuilder(QTextDocument& doc) : m_cursor(&doc) {
    m_cursor.beginEditBlock();
    doc.clear();
    m_defaultFormat = m_cursor.charFormat();
    if (doc.textWidth() > 0 && doc.defaultTextOption().wrapMode() != QTextOption::NoWrap) {
        m_wrap = std::make_unique<QTextDocument>();
        m_wrap->setUndoRedoEnabled(false);
        m_wrap->setDefaultFont(doc.defaultFont());
        m_wrap->setDefaultTextOption(doc.defaultTextOption());
        m_wrap->setDocumentMargin(doc.documentMargin());
        m_wrap->rootFrame()->setFrameFormat(doc.rootFrame()->frameFormat());
        m_wrap->setTextWidth(doc.textWidth());
        m_wrap->documentLayout()->setPaintDevice(doc.documentLayout()->paintDevice());
    }
}

TextBuilder::~TextBuilder() {
    if (!m_finished)
        m_cursor.endEditBlock();
}

void TextBuilder::text(const QString& text, const QTextCharFormat& format) {
    // Taken in slices, so a break never lays out more than about two slices.
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype n = std::min<qsizetype>(text.size() - at, kBreakAt);
        m_pending += QStringView(text).mid(at, n);
        if (!m_runs.empty() && m_runs.back().format == format)
            m_runs.back().length += static_cast<int>(n);
        else
            m_runs.push_back({static_cast<int>(n), format});
        at += n;
        if (m_pending.size() > kBreakAt)
            breakParagraph();
    }
}

void TextBuilder::lineBreak() {
    if (!m_continues && m_runs.size() <= 1) {
        const QTextCharFormat format = m_runs.empty() ? m_defaultFormat : m_runs.front().format;
        if (m_hasLines && format != m_linesFormat)
            writeLines();
        if (m_hasLines) {
            m_lines += QLatin1Char('\n');
        } else {
            m_linesFormat = format;
            m_hasLines = true;
        }
        m_lines += m_pending;
        m_pending.clear();
        m_runs.clear();
    } else {
        write(static_cast<int>(m_pending.size()));
    }
    m_continues = false;
}

void TextBuilder::finish() {
    if (m_finished)
        return;
    lineBreak();
    writeLines();
    m_finished = true;
    m_cursor.endEditBlock();
}

// Writes the line's text up to the start of the last line the view would
// wrap it into; that last line may still grow, so it stays pending. Wrapping
// goes from the start of a paragraph, so the paragraph that continues wraps
// as the rest of the whole line would.
void TextBuilder::breakParagraph() {
    int at = 0;
    if (m_wrap) {
        QTextCursor c(m_wrap.get());
        c.beginEditBlock();
        c.select(QTextCursor::Document);
        c.removeSelectedText();
        int start = 0;
        for (const Run& run : m_runs) {
            c.insertText(m_pending.mid(start, run.length), run.format);
            start += run.length;
        }
        c.endEditBlock();
        const QTextBlock block = m_wrap->firstBlock();
        m_wrap->documentLayout()->blockBoundingRect(block);
        if (const QTextLayout* layout = block.layout(); layout && layout->lineCount() > 0)
            at = layout->lineAt(layout->lineCount() - 1).textStart();
    }
    // A view so wide that the line has not wrapped yet: wait for more, but
    // not for ever.
    if (at <= 0 && m_wrap && m_pending.size() < 8 * kBreakAt)
        return;
    if (at <= 0) {
        // Not wrapped: break anywhere but inside a character.
        at = kBreakAt;
        if (m_pending.at(at).isLowSurrogate())
            --at;
    }
    write(at);
    m_continues = true;
}

// A new paragraph, but the document's first.
void TextBuilder::startParagraph(bool continuation, const QTextCharFormat& format) {
    if (!m_first) {
        QTextBlockFormat block = m_cursor.blockFormat();
        if (continuation)
            block.setProperty(rtf::kContinuationProperty, true);
        else
            block.clearProperty(rtf::kContinuationProperty);
        m_cursor.insertBlock(block, format);
    }
    m_first = false;
}

// The line breaks in the text start paragraphs of the format the first one
// has: a line of its own.
void TextBuilder::writeLines() {
    if (!m_hasLines)
        return;
    startParagraph(false, m_linesFormat);
    m_cursor.insertText(m_lines, m_linesFormat);
    m_lines.clear();
    m_hasLines = false;
}

void TextBuilder::write(int length) {
    writeLines();
    startParagraph(m_continues, m_runs.empty() ? m_defaultFormat : m_runs.front().format);
    int at = 0;
    std::size_t used = 0;
    while (at < length) {
        Run& run = m_runs[used];
        const int n = std::min(run.length, length - at);
        m_cursor.insertText(m_pending.mid(at, n), run.format);
        at += n;
        run.length -= n;
        if (run.length == 0)
            ++used;
    }
    m_runs.erase(m_runs.begin(), m_runs.begin() + static_cast<std::ptrdiff_t>(used));
    m_pending.remove(0, length);
}

} // namespace platform
