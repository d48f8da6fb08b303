#pragma once
// Rows of hexadecimal text put together from pictures of its digits. A
// monitor that receives fast shows a new page of hexadecimal text with
// nearly every frame; blending its glyphs one by one was most of the
// instructions a frame took. The pictures are cut once from a row Qt drew on the view's plain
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
#include <vector>

namespace platform {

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
    static bool isHex(QStringView text);
    // Whether a row of this text can be put together: pairs of digits, each
    // followed by a blank or the end.
    static bool canCompose(QStringView text);
    // A row as tall as Qt lays out a row of this text.
    int rowHeight() const { return m_rowHeight; }
    // Draws `text` (canCompose) as a row whose left end stands at x and top
    // at y, as QTextLine::draw would. What it draws reaches a blank beyond
    // the text, where Qt's ink may fall too.
    void drawRow(QPainter* painter, int x, int y, QStringView text);

private:
    explicit HexCells(const Look& look) : m_look(look) {}
    bool cut();
    QImage drawnByQt(const QString& text) const;
    QImage puttogether(QStringView text);
    int widthOf(QStringView text) const;
    void compose(QStringView text, QImage& into, int x0, int y0) const;

    static constexpr int kPad = 8; // around a check row, for ink beyond it
    Look m_look;
    int m_rowHeight = 0;
    std::array<int, 17> m_advance{}; // of 0-9, A-F and the blank
    std::vector<QRgb> m_pixels;      // the pictures, each a pair and its blank
    std::array<std::size_t, 256> m_cellAt{};
    std::array<int, 256> m_cellWidth{};
    QImage m_row; // a row put together, reused
};

} // namespace platform
