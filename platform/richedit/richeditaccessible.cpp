#include "richedit/richeditaccessible.h"

#include "richedit/richedit.h"
#include "richedit/rtf.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdint>

namespace platform {

namespace {

// A received NUL byte stays in the text, but the accessibility bus carries
// texts as C strings and would end the text there. It is read as U+2400
// SYMBOL FOR NULL, one character for one: not U+FFFD, which the box already
// shows for bytes the code page cannot decode, so a reader can tell the two
// apart; and no code page the box reads can bring in U+2400 itself.
constexpr char16_t kNulStandIn = 0x2400;

// Line breaks as the logical text writes them: CR LF, a lone CR and a
// paragraph separator each become one LF.
QString withLineFeeds(QString text) {
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// A paragraph that a break of an edit began starts a line of its own; it
// took the format of the paragraph it split, which may continue another.
void makeOwnLine(const QTextBlock& block) {
    if (!rtf::continuesPrevious(block))
        return;
    QTextBlockFormat format = block.blockFormat();
    format.clearProperty(rtf::kContinuationProperty);
    QTextCursor(block).setBlockFormat(format);
}

} // namespace

// The logical text, positions as the box counts them (no break at an
// line break point), and, while the box is not read-only, edits at those
// positions as one undoable step of the user's.
class RichEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit RichEditAccessible(RichEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return edit()->isReadOnly() ? nullptr
                                        : static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? logical() : QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && edit()->textCursor().hasSelection()) {
            *start = edit()->selStart();
            *end = *start + edit()->selLength();
        }
    }
    int selectionCount() const override { return edit()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0)
            edit()->setSelection(cursorPosition(), 0);
    }
    void setSelection(int, int start, int end) override {
        edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override {
        return edit()->toLogical(edit()->textCursor().position());
    }
    void setCursorPosition(int position) override { edit()->setSelection(position, 0); }
    QString text(int start, int end) const override { return logical().mid(start, end - start); }
    int characterCount() const override { return static_cast<int>(logical().size()); }
    QRect characterRect(int offset) const override {
        QTextCursor c(edit()->document());
        c.setPosition(edit()->toDocument(offset));
        const QRect r = edit()->cursorRect(c);
        return QRect(edit()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint at = edit()->viewport()->mapFromGlobal(point);
        return edit()->toLogical(edit()->cursorForPosition(at).position());
    }
    void scrollToSubstring(int start, int end) override {
        edit()->setSelection(start, end - start);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    void deleteText(int startOffset, int endOffset) override {
        replace(startOffset, endOffset, {});
    }
    void insertText(int offset, const QString& text) override { replace(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString& text) override {
        replace(startOffset, endOffset, text);
    }

private:
    RichEdit* edit() const { return static_cast<RichEdit*>(widget()); }
    // Built once per change of the content: readers ask for pieces often.
    const QString& logical() const {
        if (m_at != edit()->changeCount() || !m_valid) {
            m_text = edit()->logicalText();
            m_text.replace(QChar(0), QChar(kNulStandIn));
            m_at = edit()->changeCount();
            m_valid = true;
        }
        return m_text;
    }

    // The logical text from start to end becomes `text`. A line break in it
    // starts a line of its own, also inside a line the box keeps in continuations.
    void replace(int start, int end, const QString& text) {
        if (edit()->isReadOnly())
            return;
        const int count = characterCount();
        start = std::clamp(start, 0, count);
        end = std::clamp(end, start, count);
        QTextDocument* doc = edit()->document();
        QTextCursor c(doc);
        // At a line break point, the removal starts after it and ends before
        // it, so that it takes no break point it does not need to.
        const int from = edit()->toDocument(start, end > start);
        c.setPosition(from);
        c.setPosition(std::max(from, edit()->toDocument(end)), QTextCursor::KeepAnchor);
        c.beginEditBlock();
        c.removeSelectedText(); // what stays joins the paragraph it starts in
        const int firstBlock = c.blockNumber();
        c.insertText(withLineFeeds(text));
        for (QTextBlock b = doc->findBlockByNumber(firstBlock + 1);
             b.isValid() && b.blockNumber() <= c.blockNumber(); b = b.next())
            makeOwnLine(b);
        c.endEditBlock();
    }

    mutable QString m_text;
    mutable std::uint64_t m_at = 0;
    mutable bool m_valid = false;
};

QAccessibleInterface* richEditAccessible(RichEdit* edit) {
    return new RichEditAccessible(edit);
}

} // namespace platform
