#pragma once
// Fills a document with lines of formatted text in time that grows with the
// text alone. The whole fill is one edit, so the view lays the text out once
// when it ends and not after every piece; a long line is kept as several
// paragraphs joined without a break (see RichEdit), broken where the view wraps
// it anyway, so that no paragraph the view lays out is long.

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>
#include <vector>

namespace platform {

class TextBuilder {
public:
    // Empties the document and begins the edit.
    explicit TextBuilder(QTextDocument& doc);
    // Ends the edit if finish() was not called.
    ~TextBuilder();
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;

    // The format text of an empty document has.
    QTextCharFormat defaultFormat() const { return m_defaultFormat; }

    // Joins the current line. The text holds no line breaks.
    void text(const QString& text, const QTextCharFormat& format);
    // Ends the current line; the next text starts a new one.
    void lineBreak();
    // Writes the last line and ends the edit.
    void finish();

    // Line length beyond which a line is broken into a continuation.
    static constexpr int kBreakAt = 512;

private:
    struct Run {
        int length;
        QTextCharFormat format;
    };

    void breakParagraph();
    void write(int length);
    void writeLines();
    void startParagraph(bool continuation, const QTextCharFormat& format);

    QTextCursor m_cursor;
    QTextCharFormat m_defaultFormat;
    // Lays out the pending line as the view would, to find where it wraps;
    // none when the view does not wrap. A document of its own keeps the
    // fonts of its formats resolved from one break point to the next.
    std::unique_ptr<QTextDocument> m_wrap;
    QString m_pending; // text of the current line not yet written
    std::vector<Run> m_runs;
    // Whole lines of one format and never broken, joined by "\n" and not yet
    // written: one insert writes them all, much faster than one per line.
    QString m_lines;
    QTextCharFormat m_linesFormat;
    bool m_hasLines = false;
    bool m_first = true;      // nothing written yet: the document's first paragraph is free
    bool m_continues = false; // the next paragraph written continues the line
    bool m_finished = false;
};

} // namespace platform
