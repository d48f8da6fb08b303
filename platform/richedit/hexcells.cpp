#include "richedit/hexcells.h"

#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform {

namespace {

constexpr int kBlank = 16;

// 0-9 and A-F as 0-15, the blank as 16, anything else -1.
int classOf(char16_t c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return c == u' ' ? kBlank : -1;
}

QChar digit(int d) {
    return QLatin1Char("0123456789ABCDEF"[d]);
}

bool isWhole(double v) {
    return v == std::floor(v) && std::abs(v) < (1 << 20);
}

// One row laid out as the row layout lays out a plain paragraph's row.
struct Row {
    Row(const QString& text, const HexCells::Look& look) : layout(text, look.font) {
        QTextOption option;
        option.setFlags(look.flags);
        option.setWrapMode(QTextOption::NoWrap);
        option.setAlignment(Qt::AlignLeft);
        option.setTextDirection(Qt::LeftToRight);
        layout.setTextOption(option);
        layout.beginLayout();
        line = layout.createLine();
        line.setLeadingIncluded(true);
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        layout.endLayout();
    }
    QTextLayout layout;
    QTextLine line;
};

} // namespace

bool HexCells::Look::operator==(const Look& o) const {
    return font == o.font && text == o.text && base == o.base && format == o.format &&
           hints == o.hints && flags == o.flags;
}

bool HexCells::canDrawOn(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

bool HexCells::isHex(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return classOf(c.unicode()) >= 0; });
}

std::unique_ptr<HexCells> HexCells::make(const Look& look) {
    if (!canDrawOn(look.format) || qAlpha(look.base) != 255)
        return nullptr;
    std::unique_ptr<HexCells> cells(new HexCells(look));
    if (!cells->cut())
        return nullptr;
    return cells;
}

int HexCells::widthOf(QStringView text) const {
    int width = 0;
    for (QChar c : text)
        width += m_advance[static_cast<std::size_t>(classOf(c.unicode()))];
    return width;
}

QImage HexCells::drawnByQt(const QString& text) const {
    const Row row(text, m_look);
    QImage image(widthOf(text) + m_advance[kBlank] + 2 * kPad, m_rowHeight + 2 * kPad,
                 m_look.format);
    image.fill(QColor::fromRgba(m_look.base));
    QPainter p(&image);
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(m_look.hints);
    p.setPen(QColor::fromRgba(m_look.text));
    row.layout.draw(&p, QPointF(kPad, kPad));
    return image;
}

// Every pair of digits once, each followed by a blank: each character's
// advance is read off Qt's row, and each picture, the pair with its blank,
// is cut from it. Glyphs may leave a little ink beyond their advance: in the
// blank it is part of the picture.
bool HexCells::cut() {
    QString sample;
    std::array<int, 256> pairAt{}; // in the text
    std::array<int, 256> pairX{};  // in the drawn row
    for (int v = 0; v < 256; ++v) {
        pairAt[static_cast<std::size_t>(v)] = static_cast<int>(sample.size());
        sample += digit(v >> 4);
        sample += digit(v & 15);
        sample += QLatin1Char(' ');
    }
    {
        const Row row(sample, m_look);
        const double height = row.line.height();
        if (!isWhole(height) || height < 1 || row.line.x() != 0)
            return false;
        m_rowHeight = static_cast<int>(height);
        m_advance.fill(-1);
        std::vector<int> x(static_cast<std::size_t>(sample.size()) + 1);
        for (qsizetype i = 0; i <= sample.size(); ++i) {
            const double at = row.line.cursorToX(static_cast<int>(i));
            if (!isWhole(at))
                return false;
            x[static_cast<std::size_t>(i)] = static_cast<int>(at);
        }
        // Each character as wide wherever it stands: no kerning, no spacing
        // that depends on the neighbours.
        for (qsizetype i = 0; i < sample.size(); ++i) {
            const auto k = static_cast<std::size_t>(classOf(sample[i].unicode()));
            const int advance = x[static_cast<std::size_t>(i) + 1] - x[static_cast<std::size_t>(i)];
            if (advance < 0 || (m_advance[k] >= 0 && m_advance[k] != advance))
                return false;
            m_advance[k] = advance;
        }
        for (int v = 0; v < 256; ++v)
            pairX[static_cast<std::size_t>(v)] =
                kPad + x[static_cast<std::size_t>(pairAt[static_cast<std::size_t>(v)])];
    }
    const QImage sheet = drawnByQt(sample);
    // Copied onto the device as they are: nothing shows through them.
    for (int y = 0; y < sheet.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(y));
        if (!std::all_of(line, line + sheet.width(), [](QRgb p) { return qAlpha(p) == 255; }))
            return false;
    }
    // Each picture in one piece, row after row: a row put together reads
    // few lines of memory for each pair.
    m_pixels.clear();
    for (int v = 0; v < 256; ++v) {
        const auto i = static_cast<std::size_t>(v);
        const int width = m_advance[static_cast<std::size_t>(v >> 4)] +
                          m_advance[static_cast<std::size_t>(v & 15)] + m_advance[kBlank];
        m_cellAt[i] = m_pixels.size();
        m_cellWidth[i] = width;
        for (int y = 0; y < m_rowHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(kPad + y));
            m_pixels.insert(m_pixels.end(), line + pairX[i], line + pairX[i] + width);
        }
    }
    // Pairs in another order, from the row's very start, two blanks, no
    // blank at the end: any ink that falls outside a picture, or any
    // neighbour that moves or touches a glyph, shows as a difference.
    QString check;
    for (int k = 0; k < 256; ++k) {
        const int v = (k * 167 + 91) & 255;
        check += digit(v >> 4);
        check += digit(v & 15);
        if (k < 255)
            check += k % 7 == 3 ? QStringLiteral("  ") : QStringLiteral(" ");
    }
    return drawnByQt(check) == puttogether(check);
}

// Pairs of digits apart from one another, as hexadecimal receive shows bytes.
bool HexCells::canCompose(QStringView text) {
    const qsizetype n = text.size();
    const char16_t* c = text.utf16();
    for (qsizetype i = 0; i < n;) {
        const int k = classOf(c[i]);
        if (k < 0)
            return false;
        if (k == kBlank) {
            ++i;
            continue;
        }
        if (i + 1 >= n || classOf(c[i + 1]) < 0 || classOf(c[i + 1]) == kBlank ||
            (i + 2 < n && c[i + 2] != u' '))
            return false;
        i += 3;
    }
    return true;
}

QImage HexCells::puttogether(QStringView text) {
    QImage image(widthOf(text) + m_advance[kBlank] + 2 * kPad, m_rowHeight + 2 * kPad,
                 m_look.format);
    image.fill(QColor::fromRgba(m_look.base));
    compose(text, image, kPad, kPad);
    return image;
}

// A pair's picture reaches over the blank after it; a blank that follows
// no pair is filled with the background.
void HexCells::compose(QStringView text, QImage& into, int x0, int y0) const {
    const qsizetype n = text.size();
    const char16_t* c = text.utf16();
    const int blank = m_advance[kBlank];
    const qsizetype stride = into.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    QRgb* const top = reinterpret_cast<QRgb*>(into.scanLine(y0)) + x0;
    int x = 0;
    for (qsizetype i = 0; i < n;) {
        const int k = classOf(c[i]);
        if (k == kBlank) {
            for (int y = 0; y < m_rowHeight; ++y)
                std::fill_n(top + y * stride + x, blank, m_look.base);
            x += blank;
            ++i;
            continue;
        }
        const auto v = static_cast<std::size_t>(k * 16 + classOf(c[i + 1]));
        const int width = m_cellWidth[v];
        const QRgb* from = m_pixels.data() + m_cellAt[v];
        QRgb* to = top + x;
        for (int y = 0; y < m_rowHeight; ++y, from += width, to += stride)
            std::memcpy(to, from, static_cast<std::size_t>(width) * sizeof(QRgb));
        x += width;
        i += i + 2 < n ? 3 : 2;
    }
}

void HexCells::drawRow(QPainter* painter, int x, int y, QStringView text) {
    const int width = widthOf(text) + m_advance[kBlank];
    // Opaque: the device takes it as a copy, not a blend.
    if (m_row.width() < width)
        m_row = QImage(std::max(width, 512), m_rowHeight, QImage::Format_RGB32);
    compose(text, m_row, 0, 0);
    // The text may end in a pair: the blank after it is the background.
    if (text.empty() || text.back() == u' ')
        for (int r = 0; r < m_rowHeight; ++r) {
            auto* line = reinterpret_cast<QRgb*>(m_row.scanLine(r)) + width - m_advance[kBlank];
            std::fill_n(line, m_advance[kBlank], m_look.base);
        }
    painter->drawImage(QPoint(x, y), m_row, QRect(0, 0, width, m_rowHeight));
}

} // namespace platform
