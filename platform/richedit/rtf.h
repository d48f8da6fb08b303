#pragma once
// RTF in and out of a text document, the subset a rich-edit box streams:
// fonts, colours, bold, italic, underline, size, paragraphs, tabs, code-page
// bytes and Unicode escapes. Paragraphs marked as continuations (see
// RichEdit) join their previous one without a \par.

#include <QByteArray>

class QTextDocument;

namespace platform::rtf {

// The block user state that marks a paragraph continuing the one before it.
constexpr int kContinuation = 1;

bool isRtf(const QByteArray& data);
QByteArray write(const QTextDocument& doc);
// Replaces the document's content. Never fails on malformed input: what
// cannot be read is skipped.
void read(const QByteArray& data, QTextDocument& doc);

} // namespace platform::rtf
