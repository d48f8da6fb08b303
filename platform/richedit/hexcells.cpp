#include "richedit/hexcells.h"

#include "richedit/rowbreaker.h"

#include <QPaintEngine>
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
    Row(const QString& text, const QFont& font, QTextOption::Flags flags) : layout(text, font) {
        QTextOption option;
        option.setFlags(flags);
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

// Every pair of digits once, each followed by a blank.
QString allPairs() {
    QString pairs;
    for (int v = 0; v < 256; ++v) {
        pairs += digit(v >> 4);
        pairs += digit(v & 15);
        pairs += QLatin1Char(' ');
    }
    return pairs;
}

std::optional<HexMetrics> measured(const QFont& font, QTextOption::Flags flags) {
    // Rows whose breaks count blanks or the paragraph's end: not predicted here.
    if (flags &
        (QTextOption::IncludeTrailingSpaces | QTextOption::ShowLineAndParagraphSeparators |
         QTextOption::AddSpaceForLineAndParagraphSeparators | QTextOption::ShowDocumentTerminator))
        return {};
    const QString sample = allPairs();
    const Row row(sample, font, flags);
    const double height = row.line.height();
    if (!isWhole(height) || height < 1 || row.line.x() != 0)
        return {};
    HexMetrics m;
    m.rowHeight = static_cast<int>(height);
    m.advance.fill(-1);
    double x = row.line.cursorToX(0);
    for (qsizetype i = 0; i < sample.size(); ++i) {
        const double next = row.line.cursorToX(static_cast<int>(i + 1));
        const double advance = next - x;
        x = next;
        int& known = m.advance[static_cast<std::size_t>(classOf(sample[i].unicode()))];
        if (!isWhole(x) || advance < 0 || (known >= 0 && known != advance))
            return {};
        known = static_cast<int>(advance);
    }
    return m;
}

// An image's pixels and their stride, for writing.
struct Pixels {
    explicit Pixels(QImage& image)
        : at(reinterpret_cast<QRgb*>(image.bits())),
          stride(image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb))) {}
    QRgb* line(int y, int x) const { return at + y * stride + x; }
    QRgb* at;
    qsizetype stride;
};

} // namespace

std::optional<HexMetrics> HexMetrics::of(const QFont& font, QTextOption::Flags flags) {
    // Asked for with every append and every paragraph shown; the fonts of a
    // program's views are few.
    struct Known {
        QFont font;
        QTextOption::Flags flags;
        std::optional<HexMetrics> metrics;
    };
    static std::vector<Known> known;
    for (const Known& k : known)
        if (k.flags == flags && k.font == font)
            return k.metrics;
    if (known.size() >= 16)
        known.erase(known.begin());
    known.push_back({font, flags, measured(font, flags)});
    return known.back().metrics;
}

bool HexMetrics::isHex(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return classOf(c.unicode()) >= 0; });
}

int HexMetrics::widthOf(QStringView text) const {
    int width = 0;
    for (QChar c : text)
        width += advance[static_cast<std::size_t>(classOf(c.unicode()))];
    return width;
}

bool HexMetrics::rowStarts(QStringView text, double width, std::vector<int>& starts) const {
    return breakRows(
        text, width, [this](char16_t c) { return advance[static_cast<std::size_t>(classOf(c))]; },
        starts);
}

bool HexCells::Look::operator==(const Look& o) const {
    return font == o.font && text == o.text && base == o.base && format == o.format &&
           hints == o.hints && flags == o.flags;
}

bool HexCells::canDrawOn(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32_Premultiplied;
}

std::unique_ptr<HexCells> HexCells::make(const Look& look) {
    if (!canDrawOn(look.format) || qAlpha(look.base) != 255)
        return nullptr;
    std::unique_ptr<HexCells> cells(new HexCells(look));
    if (!cells->slice())
        return nullptr;
    return cells;
}

// Room for `text` and a blank after it, padded all round, in the background.
QImage HexCells::emptyRow(QStringView text) const {
    QImage image(m_metrics.widthOf(text) + m_metrics.advance[kBlank] + 2 * kPad,
                 m_metrics.rowHeight + 2 * kPad, m_look.format);
    image.fill(QColor::fromRgba(m_look.base));
    return image;
}

QImage HexCells::drawnByQt(const QString& text) const {
    const Row row(text, m_look.font, m_look.flags);
    QImage image = emptyRow(text);
    QPainter p(&image);
    p.setRenderHints(p.renderHints(), false);
    p.setRenderHints(m_look.hints);
    p.setPen(QColor::fromRgba(m_look.text));
    row.layout.draw(&p, QPointF(kPad, kPad));
    return image;
}

// Each picture, a pair with its blank, is sliced from a row of all pairs Qt
// drew. Glyphs may leave a little ink beyond their advance: in the blank it
// is part of the picture.
bool HexCells::slice() {
    const std::optional<HexMetrics> metrics = HexMetrics::of(m_look.font, m_look.flags);
    if (!metrics)
        return false;
    m_metrics = *metrics;
    const auto& advance = m_metrics.advance;
    const int rowHeight = m_metrics.rowHeight;
    const QString sample = allPairs();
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
    int x = kPad;
    for (int v = 0; v < 256; ++v) {
        const auto i = static_cast<std::size_t>(v);
        const int width = advance[static_cast<std::size_t>(v >> 4)] +
                          advance[static_cast<std::size_t>(v & 15)] + advance[kBlank];
        m_cellAt[i] = m_pixels.size();
        m_cellWidth[i] = width;
        for (int y = 0; y < rowHeight; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(sheet.constScanLine(kPad + y));
            m_pixels.insert(m_pixels.end(), line + x, line + x + width);
        }
        x += width;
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
    QImage image = emptyRow(text);
    compose(text, image, QPoint(kPad, kPad), image.rect());
    return image;
}

int HexCells::rowWidth(QStringView text) const {
    return m_metrics.widthOf(text) + m_metrics.advance[kBlank];
}

// A pair's picture reaches over the blank after it; a blank that follows
// no pair, and the one beyond a text that ends in a blank, is filled with
// the background.
void HexCells::compose(QStringView text, QImage& into, QPoint at, const QRect& clip) const {
    const int rowHeight = m_metrics.rowHeight;
    const int top = std::max(at.y(), clip.top());
    const int bottom = std::min(at.y() + rowHeight, clip.bottom() + 1);
    const int left = clip.left();
    const int right = clip.right() + 1;
    if (top >= bottom)
        return;
    const Pixels pixels(into);
    int x = at.x();
    // A cell `width` wide at x, from its picture or, without one, the
    // background.
    const auto put = [&](const QRgb* picture, int width) {
        const int from = std::max(x, left);
        const int to = std::min(x + width, right);
        if (from < to) {
            const auto n = static_cast<std::size_t>(to - from);
            for (int y = top; y < bottom; ++y) {
                QRgb* line = pixels.line(y, from);
                if (picture)
                    std::memcpy(line, picture + (y - at.y()) * width + (from - x),
                                n * sizeof(QRgb));
                else
                    std::fill_n(line, n, m_look.base);
            }
        }
        x += width;
    };
    const qsizetype n = text.size();
    const char16_t* c = text.utf16();
    const int blank = m_metrics.advance[kBlank];
    for (qsizetype i = 0; i < n && x < right;) {
        const int k = classOf(c[i]);
        if (k == kBlank) {
            put(nullptr, blank);
            ++i;
            continue;
        }
        const auto v = static_cast<std::size_t>(k * 16 + classOf(c[i + 1]));
        put(m_pixels.data() + m_cellAt[v], m_cellWidth[v]);
        i += i + 2 < n ? 3 : 2;
    }
    if (x < right && (text.empty() || text.back() == u' '))
        put(nullptr, blank);
}

QImage* HexCells::imageOf(QPainter* painter) {
    QPaintEngine* engine = painter->paintEngine();
    if (!painter->isActive() || !engine || engine->type() != QPaintEngine::Raster)
        return nullptr;
    auto* image = dynamic_cast<QImage*>(engine->paintDevice());
    if (!image)
        return nullptr;
    // Pixels as laid out: no scale, no fraction of a pixel.
    const QTransform t = painter->deviceTransform();
    if (!canDrawOn(image->format()) || image->devicePixelRatio() != 1 ||
        t.type() > QTransform::TxTranslate || !isWhole(t.dx()) || !isWhole(t.dy()) ||
        painter->opacity() != 1 ||
        painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return nullptr;
    return image;
}

void HexCells::drawRow(QPainter* painter, int x, int y, QStringView text) {
    const int width = rowWidth(text);
    const int rowHeight = m_metrics.rowHeight;
    // Opaque: the device takes it as a copy, not a blend.
    if (m_row.width() < width)
        m_row = QImage(std::max(width, 512), rowHeight, QImage::Format_RGB32);
    compose(text, m_row, QPoint(0, 0), QRect(0, 0, width, rowHeight));
    painter->drawImage(QPoint(x, y), m_row, QRect(0, 0, width, rowHeight));
}

} // namespace platform
