#pragma once
// RTF in and out of a text document, the subset a rich-edit box streams:
// fonts, colours, bold, italic, underline, size, paragraphs, tabs, code-page
// bytes and Unicode escapes. Paragraphs marked as continuations (see
// RichEdit) join their previous one without a \par.

#include <QByteArray>
#include <QTextBlock>
#include <QTextFormat>

class QTextDocument;

namespace platform::rtf {

// The block format property that marks a paragraph continuing the one
// before it. A property of the format, not of the block's data, so that undo
// and redo bring it back with the paragraph.
constexpr int kContinuationProperty = QTextFormat::UserProperty + 1;

// Whether block continues the one before it; never the first block.
bool continuesPrevious(const QTextBlock& block);

bool isRtf(const QByteArray& data);
QByteArray write(const QTextDocument& doc);
// Replaces the document's content. Never fails on malformed input: what
// cannot be read is skipped. A long paragraph comes in as continuations broken
// where the document's width wraps it.
void read(const QByteArray& data, QTextDocument& doc);

} // namespace platform::rtf
