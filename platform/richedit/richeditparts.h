#pragma once
// What the files of the rich-edit box share and no one else uses: the
// paragraph formats of lines and their continuations, edits made as the
// box's own, and the events that read the content.

#include "richedit/rtf.h"
#include "text/ansi.h"

#include <QEvent>
#include <QTextBlockFormat>
#include <QTextDocument>

#include <string_view>

namespace platform::richedit_parts {

// CR LF and a lone CR each become one LF, in one pass over the text.
inline QString toLineFeeds(std::string_view text) {
    QString s = toQString(text);
    if (text.find('\r') == std::string_view::npos) // hexadecimal text never has one
        return s;
    char16_t* const p = reinterpret_cast<char16_t*>(s.data());
    const qsizetype n = s.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != u'\r') {
            p[w++] = p[i];
            continue;
        }
        p[w++] = u'\n';
        if (i + 1 < n && p[i + 1] == u'\n')
            ++i;
    }
    s.truncate(w);
    return s;
}

// A paragraph format that continues the paragraph before it, or starts a
// line of its own.
inline QTextBlockFormat lineFormat(QTextBlockFormat format, bool continuation) {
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

// Appends mark the box as appending, so that only other changes end the
// wait for a trail byte.
class Appending {
public:
    explicit Appending(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Appending() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

// Events whose handling reads the content (a paint shows what the document
// has, and its paint slot comes soon).
inline bool readsContent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

} // namespace platform::richedit_parts
