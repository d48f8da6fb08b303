#pragma once
// The layout of a box that receives without end. Qt's document layout lays
// out every paragraph it is given, the ones scrolled past before any paint
// among them, and moves every paragraph it keeps when the oldest go. This
// one lays out a paragraph only when it is shown or asked about, and until
// then gives it the height its text will take in the document's font.
//
// A paragraph's height in pixels is kept as its block's line count, which
// the document sums for itself: a paragraph's place is the sum of the
// heights before it, found without walking them, and dropping the oldest
// text moves nothing. Paragraphs are laid out as Qt's document layout lays
// out plain paragraphs: the document's margin, its text option, the
// paragraph's direction and alignment, rows with their leading. A box that
// takes in what only Qt's layout lays out (frames, tables, lists, pictures,
// paragraph margins; received text brings none) goes back to Qt's layout.

#include "richedit/advances.h"
#include "richedit/hexcells.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QTextBlock>
#include <QTextOption>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

class RowLayout : public QAbstractTextDocumentLayout {
public:
    explicit RowLayout(QTextDocument* doc);

    void draw(QPainter* painter, const PaintContext& context) override;
    int hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const override;
    int pageCount() const override { return 1; }
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    // Lays the paragraph out when it is not.
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // The height a paragraph has now, laid out or predicted from its text.
    static int heightOf(const QTextBlock& block) { return block.lineCount(); }
    // Where the paragraph stands now, without laying it out.
    QRectF placeOf(const QTextBlock& block) const;
    // Lays out the newest paragraphs, as many as fill `height` pixels, so
    // that the end of the text stands where they show it.
    void layOutLast(double height);
    // Called once, in the change that brings in what only Qt's layout lays
    // out (a table, a list, a picture, paragraph margins), so that the box
    // takes Qt's layout once the change is done.
    void onRichContent(std::function<void()> call) { m_richContent = std::move(call); }
    // Called with each change of the document's size before it is
    // announced: true when the call took it, and no one is told.
    void onSizeChange(std::function<bool()> call) { m_sizeChange = std::move(call); }
    // The view's background where it is one opaque colour, none otherwise:
    // rows of hexadecimal text are then put together from pictures.
    void setPlainBackground(std::optional<QRgb> base) { m_base = base; }
    // Whether the next draw fills its background (the plain one) first,
    // where no row of pictures covers it: for a view that leaves its
    // background to it.
    void fillNextDraw(bool fill) { m_fillNext = fill; }
    // Whether the paragraph's rows are predicted from its font, and drawn where
    // the device allows, without Qt laying it out (hexadecimal text in a
    // font of whole-pixel advances).
    bool predictsRows(const QTextBlock& block) const;
    // Lets go of the glyphs the paragraph's layout keeps (setCacheEnabled):
    // laid out again, it frees them at the end of that layout.
    void letGo(const QTextBlock& block);
    // Where the last row of such a paragraph starts, predicted; none for others.
    std::optional<int> predictedLastRow(const QTextBlock& block) const;
    // Where the last row of a paragraph whose rows are predicted to the pixel
    // stands in the document, as Qt would lay it out; none for others.
    std::optional<QRectF> predictedLastRowRect(const QTextBlock& block) const;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void layOut(const QTextBlock& block) const;
    // Laid out and standing where it shows.
    QTextLayout* placed(const QTextBlock& block) const;
    // The block that holds the pixel row at y, clamped to the document.
    QTextBlock blockAt(double y) const;
    int predictedHeight(const QTextBlock& block, bool* object = nullptr) const;
    double advance(char16_t c) const;
    double lineWidth() const;
    double margin() const;
    double top(const QTextBlock& block) const;
    bool settingsChanged() const;
    void startOver();
    void heightChanged(const QTextBlock& from) const;
    void announce();
    // What the device would draw pictures of hexadecimal rows for, but the
    // font; none where it cannot take them.
    std::optional<HexCells::Look> deviceLook(QPainter* painter) const;
    std::optional<QFont> hexFont(const QTextBlock& block, QStringView text) const;
    std::optional<HexMetrics> hexMetrics(const QTextBlock& block, QStringView text) const;
    bool hexRows(const QTextBlock& block, QStringView text, const HexMetrics& metrics,
                 std::vector<int>& starts) const;
    // Its height is what Qt's layout gives it, laid out or not.
    bool predictedExactly(const QTextBlock& block) const;
    HexCells* cellsFor(const HexCells::Look& device, const QTextBlock& block, QStringView text);
    void fillAround(QPainter* painter, const QRect& clip, QRgb colour) const;
    bool hexRowsShown(const HexCells& cells, const QTextBlock& block, QStringView text,
                      const QRectF& clip) const;

    // What the paragraphs were laid out for; a change of any lays all out
    // again. A block is laid out for these when its user state is m_round.
    QFont m_font;
    double m_width = -2;
    double m_margin = -1;
    QTextOption m_option;
    int m_round = 0;

    int m_rowHeight = 1;
    int m_wideRowHeight = 1;            // of a row with a wide (CJK) character
    std::optional<Advances> m_advances; // of m_font

    mutable bool m_drawing = false;
    mutable bool m_announceDue = false;
    mutable double m_changedFrom = -1; // the top of the first height that changed, -1 none
    int m_height = -1;                 // the paragraphs' height last announced
    double m_announcedWidth = -2;      // and the page width with it
    std::function<void()> m_richContent;
    std::function<bool()> m_sizeChange;
    int m_plainFormat = -1;        // a paragraph format index known to be plain
    mutable int m_hexFormat = -1;  // a character format index known to be plain
    mutable QFont m_hexFormatFont; // and its font
    std::optional<QRgb> m_base;
    bool m_fillNext = false;
    std::unique_ptr<HexCells> m_cells;
    std::optional<HexCells::Look> m_noCells; // pictures would not show what Qt draws
    struct TextRow {
        int start, length; // in the paragraph
        int x, y;          // in the document
    };
    mutable std::vector<TextRow> m_rows; // scratch: rows of pictures a draw shows
    // A paragraph a draw shows, in pictures (cells) or as Qt draws it.
    struct Shown {
        QTextBlock block;
        HexCells* cells = nullptr;
        QString text;
        std::size_t rowsFrom = 0, rowsTo = 0; // its rows in m_rows
        QList<QTextLayout::FormatRange> selections;
        bool caret = false;
    };
    std::vector<Shown> m_shown;        // scratch
    mutable std::vector<int> m_starts; // scratch
};

} // namespace platform
