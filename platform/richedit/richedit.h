#pragma once
// The framework's rich-edit box. Texts go in and out as code-page bytes; the
// view holds rich text, wraps long lines and streams RTF in and out.
//
// Lines are logical lines. A very long line (the monitor appends every
// received batch to one running line) is kept internally as several
// paragraphs that join without a break, broken where the view wraps anyway, so
// that an append costs in proportion to the appended text and not to the
// line. Text, line counts, selections, search, copying, the caret keys,
// saving and the accessible text all see the one logical line, and a
// selection's highlight and a triple click show none of its line break points. They
// follow the wrap of the width the view has when the text arrives; keep the
// vertical scroll bar always on so that width does not change when the text
// grows (a later change of width only moves where a long line shows a
// break, never its text).
//
// Appends change the text at once, as every reader of the box sees it; the
// document behind the view takes them at the screen's pace: a view that
// takes appends lays out, repaints and scrolls to its newest text at most
// once per kPaintInterval, and never later than that after a change. Every
// member that reads or changes the content, and every input the view
// handles, first brings the document up to date; so do the QTextEdit
// members shadowed below (document() among them), so that no caller sees
// the document without the appends before it.
//
// A box that receives without end can be bounded (setBound): an append that
// takes it past the bound drops the oldest text first, whole lines where
// they are not the line still growing, in chunks, so the cost of an append
// does not grow with the box's size. A bounded box also lays out only the
// paragraphs it shows (RowLayout). Unbounded by default, so a box never
// loses what the user loaded into it.
//
// The box uses Qt's public API only. Where it leans on something Qt does
// but does not promise, it first sees once that this Qt does it, and takes
// Qt's plain way otherwise, or always with RICHEDIT_PLAIN_QT=1 in the
// environment (the tests run once each way). Its fast paths, which show
// what Qt's own way shows in less time, are turned off apart
// (fastpaths.h).

#include "richedit/advances.h"
#include "text/exception.h"

#include <QElapsedTimer>
#include <QFont>
#include <QPointer>
#include <QTextBlock>
#include <QTextEdit>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QScrollBar;
class QTimer;

namespace platform {

class RowLayout;

// "不能打开文件 %s"
class FileOpenError : public Exception {
public:
    using Exception::Exception;
};
// "不能创建文件 %s"
class FileCreateError : public Exception {
public:
    using Exception::Exception;
};
// "Failed to Load Stream", "Failed to Save Stream"
class StreamError : public Exception {
public:
    using Exception::Exception;
};

class RichEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit RichEdit(QWidget* parent = nullptr);
    ~RichEdit() override;

    // Lines joined by CR LF.
    AnsiString text() const;
    void setText(const AnsiString& text);
    // The logical text with "\n" between lines, as positions count it.
    QString logicalText() const;

    // Lines.Count: a break at the very end opens no new line.
    int lineCount() const;
    AnsiString line(int i) const;
    // Lines.Add: the text becomes a new last line.
    void addLine(const AnsiString& text);
    // The text joins the end of the last line; on an empty view it becomes
    // the first line. The bytes join those of the append before, so a
    // double-byte character split between two appends shows whole (until
    // its trail byte comes, its lead byte shows as a lone byte does).
    void appendToLastLine(const AnsiString& text);

    // At most `characters` characters (line breaks count one) and
    // `paragraphs` paragraphs; 0 for no bound.
    void setBound(int characters, int paragraphs);

    // Positions and lengths in characters of logicalText(); a line break
    // counts one.
    int selStart() const;
    int selLength() const;
    void setSelection(int start, int length);
    // First position >= from of a case-sensitive match, -1 when none.
    int findText(const QString& what, int from) const;

    // The content as the rich-edit control streams it out: RTF, header first,
    // code page 936. Throws FileCreateError or StreamError.
    void saveToFile(const QString& path) const;
    // RTF when the file is RTF, plain code-page text otherwise. Throws
    // FileOpenError or StreamError; the content is unchanged then.
    void loadFromFile(const QString& path);

    // Paragraph length beyond which appends start a new internal paragraph.
    static constexpr int kSoftParagraph = 128;
    // Appends of this many characters go into the document at once, without
    // waiting for the paint slot.
    static constexpr int kAppendPiece = 8192;
    // Shortest time between two repaints of a view that takes appends.
    static constexpr int kPaintInterval = 16; // ms
    // Text layout counts in fixed point that overflows at 2^25 pixels; a
    // bounded box also keeps its height under this, whatever the text
    // (tabs, narrow windows).
    static constexpr double kBoundHeight = 1 << 23;
    // When a bound is passed, the box drops to this share of it (in
    // eighths). A trim moves up every paragraph it keeps, so what it keeps
    // against what it drops is what each received paragraph costs in moves:
    // half keeps that at one.
    static constexpr int kTrimToEighths = 4;

    // Changes of the content so far: lets a reader keep what it derived
    // from the text until the next change.
    std::uint64_t changeCount() const { return m_changes; }

    // The QTextEdit members that see the content, with the appends made so
    // far in it.
    QTextDocument* document() const;
    QString toPlainText() const;
    QTextCursor textCursor() const;
    void setTextCursor(const QTextCursor& cursor);
    void moveCursor(QTextCursor::MoveOperation operation,
                    QTextCursor::MoveMode mode = QTextCursor::MoveAnchor);
    QRect cursorRect(const QTextCursor& cursor) const;
    QRect cursorRect() const;

public slots:
    void clear();
    void selectAll();
    void copy();
    void cut();
    void paste();
    void undo();
    void redo();

protected:
    // Copy, cut and drag carry the logical text: no break at a line break point.
    QMimeData* createMimeDataFromSelection() const override;
    // The caret steps, deletes and selects over a line break point as over any
    // other place of the line: one key, one character.
    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    // As the text box paints, with the highlight of a selection ending at
    // a line break point as at the end of any other row.
    void paintEvent(QPaintEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    // A triple click selects the logical line, all its paragraphs, and a
    // drag from it goes on by logical lines.
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    friend class RichEditAccessible;
    int toDocument(int logical, bool after = false) const;
    int toLogical(int document) const;
    // An append the document has not taken yet. replaceLast: the last
    // character is the lone lead byte of the append before, which `text`
    // (its bytes joined with the new ones) replaces.
    struct Append {
        QString text;
        bool newLine = false;
        bool replaceLast = false;
    };
    void queue(Append a);
    static std::vector<Append> joined(std::vector<Append> appends);
    // The document takes the appends made so far, as one edit.
    void settle() const;
    void applyAppends();
    // Inserts at the end; returns the position of the first block it changed.
    int insertAppend(QTextCursor& c, const Append& a);
    void breakLongParagraphs(QTextBlock from, QTextBlock until = {});
    // The line break point of the last paragraph, made before it is laid out where the
    // rows of hexadecimal text will break, so that it is laid out once.
    struct BreakPointAhead {
        int at = -1;             // the break's position, -1 for none
        std::vector<int> starts; // the rows before it, from the block's start
        bool predicted = false;  // in whole pixels, as Qt lays them out
    };
    BreakPointAhead breakPointAhead(QTextCursor& c);
    bool breakPointHolds(const BreakPointAhead& ahead) const;
    // The newest blocks keep the glyphs their layout shaped until they are
    // out of view, so that painting them does not shape them again.
    void keepGlyphs(QTextBlock from);
    void releaseGlyphs(bool all);
    void trimToBound();
    void startOwnLine(const QTextBlock& block);
    bool followDocumentSize();
    void layOutUnshaped();
    void schedulePaint();
    void paintNow();
    void showNewest();
    bool scrollToPredictedEnd(const RowLayout& layout);
    void endHighlightsAtContinuations(const QRegion& region);
    void selectWholeLines();
    void followContent();
    RowLayout* rows() const; // the layout of a bounded box, or null
    std::optional<QRgb> plainBackground() const;
    void followBackground();
    QRectF placeOf(const QTextBlock& block) const;

    int m_boundCharacters = 0;
    int m_boundParagraphs = 0;
    int m_pendingLead = -1;        // lead byte that ended the last append, or -1
    std::vector<Append> m_appends; // not in the document yet
    qsizetype m_appendedCharacters = 0;
    bool m_appending = false;
    bool m_held = false;        // repaints held until the next paint slot
    bool m_paintDue = false;    // released and not painted yet
    bool m_richContent = false; // took in what only Qt's layout lays out
    bool m_layoutFills = false; // the layout fills the view's background
    std::uint64_t m_changes = 0;
    double m_rowWidth = -1; // the width rows had, at the text width below
    double m_rowsAtWidth = -1;
    double m_noBreakAheadAt = -1;       // the text width at which a break ahead missed
    std::optional<Advances> m_advances; // of the font of the last hexadecimal text
    QTimer* m_paintTimer = nullptr;
    QPointer<QObject> m_hold; // the window's paint hold this view holds
    QScrollBar* m_scrollBar = nullptr;
    QElapsedTimer m_sincePaint;
    QElapsedTimer m_sinceDoubleClick; // invalid when the next press is no third click
    QPoint m_doubleClickAt;
    bool m_selectingLines = false; // by a triple click, until the button goes up
    class KeptGlyphs;
    std::shared_ptr<std::vector<KeptGlyphs*>> m_keptGlyphs;
};

} // namespace platform
