#pragma once
// Rows of hexadecimal text put together from pictures of its digits. A
// monitor that receives fast shows a new page of hexadecimal text with
// nearly every frame; blending its glyphs one by one was most of the
// instructions a frame took. The pictures are sliced once from a row Qt drew on the view's plain
// background, each pair of digits in one, and a row is then copied together
// from them. They are made only where what they put together is what Qt
// draws, pixel for pixel: checked once, on a row of the pairs in another
// order; elsewhere (scaled screens, gradients, fonts whose advances fall
// between pixels) Qt draws the row.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QStringView>
#include <QTextOption>

#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace platform {

// How Qt lays out hexadecimal text in a font, where it can be predicted exactly:
// each of 0-9, A-F and the blank as wide in whole pixels wherever it stands,
// every row as tall in whole pixels.
struct HexMetrics {
    std::array<int, 17> advance{}; // of 0-9, A-F and the blank
    int rowHeight = 0;

    // None where an advance falls between pixels or changes with its
    // neighbours (kerning, spacing), or a row's height between pixels.
    static std::optional<HexMetrics> of(const QFont& font, QTextOption::Flags flags = {});
    static bool isHex(QStringView text);
    int widthOf(QStringView text) const;
    // Where the rows of `text` (isHex) start in rows `width` wide, as Qt
    // breaks them: after blanks, before a word that would not fit. False
    // when a word is wider than a row (Qt breaks it anywhere).
    bool rowStarts(QStringView text, double width, std::vector<int>& starts) const;
};

class HexCells {
public:
    // What the pictures are drawn for.
    struct Look {
        QFont font;
        QRgb text = 0; // the pen
        QRgb base = 0; // the background, opaque
        QImage::Format format = QImage::Format_Invalid;
        QPainter::RenderHints hints;
        QTextOption::Flags flags;
        bool operator==(const Look& o) const;
    };

    // Null when pictures put together would not show what Qt draws.
    static std::unique_ptr<HexCells> make(const Look& look);

    const Look& look() const { return m_look; }
    // The device formats a row can be copied onto.
    static bool canDrawOn(QImage::Format format);
    // The image a painter paints, where a row drawn on it lands as a copy:
    // a raster image of such a format, in pixels as laid out (no scale,
    // whole-pixel offsets), at full opacity, source over. Null elsewhere.
    static QImage* imageOf(QPainter* painter);
    // Whether a row of this text can be put together: pairs of digits, each
    // followed by a blank or the end.
    static bool canCompose(QStringView text);
    const HexMetrics& metrics() const { return m_metrics; }
    int rowHeight() const { return m_metrics.rowHeight; }
    // What a row of `text` paints from its left end: a blank beyond the
    // text, where Qt's ink may fall too. Every pixel of it is painted.
    int rowWidth(QStringView text) const;

    // Draws `text` (canCompose) as a row whose left end stands at x and top
    // at y, as QTextLine::draw would.
    void drawRow(QPainter* painter, int x, int y, QStringView text);

private:
    explicit HexCells(const Look& look) : m_look(look) {}
    bool slice();
    QImage emptyRow(QStringView text) const;
    QImage drawnByQt(const QString& text) const;
    QImage puttogether(QStringView text);
    // The row with its left end at `at`, as far as it falls in `clip` (within
    // the image).
    void compose(QStringView text, QImage& into, QPoint at, const QRect& clip) const;

    static constexpr int kPad = 8; // around a check row, for ink beyond it
    Look m_look;
    HexMetrics m_metrics;
    std::vector<QRgb> m_pixels; // the pictures, each a pair and its blank
    std::array<std::size_t, 256> m_cellAt{};
    std::array<int, 256> m_cellWidth{};
    QImage m_row; // a row put together, reused
};

} // namespace platform
