#include "richedit/rowlayout.h"

#include "richedit/fastpaths.h"

#include <QGuiApplication>
#include <QPainter>
#include <QStyle>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Wider than any row a box shows: a document without a page width does
// not wrap.
constexpr double kNoWrap = 1e6;

bool isWide(char16_t c) {
    return c >= 0x2E80; // CJK and beyond: a row may break before any of them
}

// The height Qt's layout gives a row of this text.
int rowHeight(const QString& text, const QFont& font) {
    QTextLayout sample(text, font);
    sample.beginLayout();
    QTextLine line = sample.createLine();
    line.setLeadingIncluded(true);
    line.setLineWidth(kNoWrap);
    sample.endLayout();
    return std::max(1, static_cast<int>(std::ceil(line.height())));
}

// What this layout lays out as Qt's does: paragraphs without margins,
// indents, lists, line heights or backgrounds.
bool isPlainFormat(const QTextBlock& b) {
    const QTextBlockFormat f = b.blockFormat();
    return !b.textList() && f.leftMargin() == 0 && f.rightMargin() == 0 && f.topMargin() == 0 &&
           f.bottomMargin() == 0 && f.indent() == 0 && f.textIndent() == 0 &&
           f.lineHeightType() == QTextBlockFormat::SingleHeight &&
           !f.hasProperty(QTextFormat::BackgroundBrush);
}

bool isWhole(double v) {
    return v == std::floor(v);
}

// Text with no colour, background or line of its own: Qt draws it as its
// font's glyphs in the pen's colour.
bool isPlainText(const QTextCharFormat& format) {
    const auto properties = format.properties();
    for (auto it = properties.begin(); it != properties.end(); ++it) {
        const int k = it.key();
        if (k < QTextFormat::FirstFontProperty || k > QTextFormat::LastFontProperty ||
            k == QTextFormat::FontUnderline || k == QTextFormat::FontOverline ||
            k == QTextFormat::FontStrikeOut)
            return false;
    }
    return true;
}

bool sameOption(const QTextOption& a, const QTextOption& b) {
    return a.wrapMode() == b.wrapMode() && a.flags() == b.flags() &&
           a.tabStopDistance() == b.tabStopDistance() && a.tabs() == b.tabs() &&
           a.alignment() == b.alignment() && a.textDirection() == b.textDirection();
}

} // namespace

RowLayout::RowLayout(QTextDocument* doc) : QAbstractTextDocumentLayout(doc) {}

double RowLayout::margin() const {
    return document()->documentMargin();
}

double RowLayout::lineWidth() const {
    const double page = document()->pageSize().width();
    return page > 0 ? std::max(1.0, page - 2 * margin()) : kNoWrap;
}

double RowLayout::top(const QTextBlock& block) const {
    return margin() + block.firstLineNumber();
}

// As last announced: a view asks for it far more often than it changes.
QSizeF RowLayout::documentSize() const {
    if (m_round == 0 || m_height < 0) {
        const QTextDocument* doc = document();
        return {std::max(0.0, doc->pageSize().width()),
                2 * doc->documentMargin() + doc->lineCount()};
    }
    return {std::max(0.0, m_width), 2 * m_margin + m_height};
}

QRectF RowLayout::frameBoundingRect(QTextFrame* frame) const {
    if (frame != document()->rootFrame())
        return {};
    return {QPointF(0, 0), documentSize()};
}

QTextLayout* RowLayout::placed(const QTextBlock& block) const {
    layOut(block);
    QTextLayout* l = block.layout();
    l->setPosition(QPointF(margin(), top(block)));
    return l;
}

QTextBlock RowLayout::blockAt(double y) const {
    const int total = document()->lineCount();
    return document()->findBlockByLineNumber(
        std::clamp(static_cast<int>(std::floor(y - margin())), 0, std::max(0, total - 1)));
}

QRectF RowLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid())
        return {};
    const QTextLayout* l = placed(block);
    return {l->position(), QSizeF(l->boundingRect().width(), heightOf(block))};
}

QRectF RowLayout::placeOf(const QTextBlock& block) const {
    if (!block.isValid())
        return {};
    return {QPointF(margin(), top(block)), QSizeF(lineWidth(), heightOf(block))};
}

void RowLayout::layOutLast(double height) {
    double shown = 0;
    for (QTextBlock b = document()->lastBlock(); b.isValid() && shown < height; b = b.previous()) {
        if (!predictedExactly(b))
            layOut(b);
        shown += heightOf(b);
    }
}

// As Qt's layout answers: a point on the border of two paragraphs is in the
// upper one, on the border of two rows in the lower, left of a row at the
// end of the row before.
int RowLayout::hitTest(const QPointF& point, Qt::HitTestAccuracy accuracy) const {
    if (document()->lineCount() <= 0)
        return -1;
    QTextBlock b = blockAt(point.y());
    if (!b.isValid())
        return -1;
    if (b.previous().isValid() && point.y() <= top(b))
        b = b.previous();
    const QTextLayout* l = placed(b);
    const QPointF at = point - l->position();
    if (at.y() < 0 || at.y() > heightOf(b))
        return accuracy == Qt::ExactHit ? -1 : b.position() + (at.y() < 0 ? 0 : b.length() - 1);
    int offset = 0;
    for (int i = 0; i < l->lineCount(); ++i) {
        const QTextLine line = l->lineAt(i);
        const QRectF r = line.naturalTextRect();
        if (r.top() > at.y()) {
            offset = std::min(offset, line.textStart());
        } else if (r.bottom() <= at.y()) {
            offset = std::max(offset, line.textStart() + line.textLength());
        } else {
            if (accuracy == Qt::ExactHit && !r.contains(at))
                return -1;
            if (r.left() <= at.x())
                offset = line.xToCursor(at.x());
            break;
        }
    }
    return b.position() + offset;
}

// What shows is found first, then drawn: a view that leaves its background
// to the layout has it filled where no row of pictures covers it, before
// anything is drawn, as the view would have filled all of it.
void RowLayout::draw(QPainter* painter, const PaintContext& context) {
    const bool fill = std::exchange(m_fillNext, false) && m_base;
    QTextDocument* doc = document();
    const int total = doc->lineCount();
    const QRectF clip = context.clip.isValid() ? context.clip : QRectF(0, 0, kNoWrap, 2.0 * total);
    m_drawing = true;
    painter->save();
    painter->setPen(context.palette.color(QPalette::Text));
    const std::optional<HexCells::Look> device =
        fastPathOn(FastPath::HexPictures) ? deviceLook(painter) : std::nullopt;
    m_shown.clear();
    m_rows.clear();
    QTextBlock b = blockAt(clip.top());
    if (!b.isValid())
        b = doc->begin();
    for (; total > 0 && b.isValid(); b = b.next()) {
        if (top(b) > clip.bottom())
            break;
        const int start = b.position();
        const int end = start + b.length();
        Shown shown;
        shown.block = b;
        // As Qt's layout hands them on, not clipped at the paragraph's ends: a
        // row that a selection runs through from the paragraph before is
        // highlighted as a row inside it, to its last character.
        for (const Selection& s : context.selections) {
            const int from = s.cursor.selectionStart() - start;
            const int to = s.cursor.selectionEnd() - start;
            if (from < end - start && to > 0 && from < to)
                shown.selections.append({from, to - from, s.format});
        }
        shown.caret = context.cursorPosition >= start && context.cursorPosition < end;
        HexCells* cells = nullptr;
        if (device && shown.selections.isEmpty() && !shown.caret) {
            shown.text = b.text();
            cells = cellsFor(*device, b, shown.text);
        }
        shown.rowsFrom = m_rows.size();
        if (cells && hexRowsShown(*cells, b, shown.text, clip)) {
            shown.cells = cells;
            shown.rowsTo = m_rows.size();
            m_shown.push_back(std::move(shown));
            continue;
        }
        const QTextLayout* l = placed(b);
        if (l->position().y() + heightOf(b) < clip.top())
            continue;
        m_shown.push_back(std::move(shown));
    }
    if (fill)
        fillAround(painter, clip.toAlignedRect(), *m_base);
    const QVariant cursorWidth = property("cursorWidth");
    for (const Shown& s : m_shown) {
        if (s.cells) {
            for (std::size_t i = s.rowsFrom; i < s.rowsTo; ++i) {
                const TextRow& r = m_rows[i];
                s.cells->drawRow(painter, r.x, r.y, QStringView(s.text).mid(r.start, r.length));
            }
            continue;
        }
        QTextLayout* l = s.block.layout();
        l->draw(painter, QPointF(), s.selections, clip);
        if (s.caret)
            l->drawCursor(painter, QPointF(), context.cursorPosition - s.block.position(),
                          cursorWidth.isValid() ? cursorWidth.toInt() : 1);
    }
    m_shown.clear();
    painter->restore();
    m_drawing = false;
    // Heights found while drawing are announced after it: the view's
    // answer (its scroll bar, a repaint) does not belong inside a paint.
    if (std::exchange(m_announceDue, false))
        QMetaObject::invokeMethod(this, &RowLayout::announce, Qt::QueuedConnection);
}

std::optional<HexCells::Look> RowLayout::deviceLook(QPainter* painter) const {
    const QImage* image = m_base ? HexCells::imageOf(painter) : nullptr;
    if (!image || painter->pen().style() != Qt::SolidLine)
        return {};
    HexCells::Look look;
    look.text = painter->pen().color().rgba();
    look.base = *m_base;
    look.format = image->format();
    look.hints = painter->renderHints();
    look.flags = m_option.flags();
    return look;
}

// The font of a paragraph of hexadecimal text in one plain format, set
// from the left as rows of it are predicted (hexRows); none for any other.
// `text` is the paragraph's text. It is looked at first: most text that is
// not hexadecimal tells so at once.
std::optional<QFont> RowLayout::hexFont(const QTextBlock& block, QStringView text) const {
    const QTextOption::WrapMode wrap = m_option.wrapMode();
    if (wrap != QTextOption::WordWrap && wrap != QTextOption::WrapAtWordBoundaryOrAnywhere)
        return {};
    if (!HexMetrics::isHex(text))
        return {};
    int format = -1;
    QTextCharFormat charFormat;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        if (!f.isValid())
            continue;
        if (format < 0) {
            format = f.charFormatIndex();
            if (format != m_hexFormat)
                charFormat = f.charFormat();
        } else if (f.charFormatIndex() != format) {
            return {};
        }
    }
    if (format < 0)
        return {};
    // Received text comes in one format: it is looked at once.
    if (format != m_hexFormat) {
        if (!isPlainText(charFormat))
            return {};
        m_hexFormat = format;
        m_hexFormatFont = charFormat.font().resolve(document()->defaultFont());
    }
    // What QTextBlock::textDirection() finds for text without a letter,
    // without looking through the text for one.
    Qt::LayoutDirection direction = block.blockFormat().layoutDirection();
    if (direction == Qt::LayoutDirectionAuto)
        direction = document()->defaultTextOption().textDirection();
    if (direction == Qt::LayoutDirectionAuto)
        direction = QGuiApplication::layoutDirection();
    const Qt::Alignment alignment =
        QStyle::visualAlignment(direction, block.blockFormat().alignment());
    const Qt::Alignment horizontal = alignment & ~Qt::AlignAbsolute & Qt::AlignHorizontal_Mask;
    if (direction != Qt::LeftToRight || horizontal != Qt::AlignLeft)
        return {};
    return m_hexFormatFont;
}

// The metrics of a paragraph of hexadecimal text whose rows can be predicted
// from its font; none for any other. `text` is the paragraph's text.
std::optional<HexMetrics> RowLayout::hexMetrics(const QTextBlock& block, QStringView text) const {
    const std::optional<QFont> font = hexFont(block, text);
    return font ? HexMetrics::of(*font, m_option.flags()) : std::nullopt;
}

// The rows of a paragraph of hexadecimal text (`text`), where they can be
// predicted from its font without Qt laying it out, and come to the height
// predicted for it.
bool RowLayout::hexRows(const QTextBlock& block, QStringView text, const HexMetrics& metrics,
                        std::vector<int>& starts) const {
    return metrics.rowStarts(text, lineWidth(), starts) &&
           static_cast<int>(starts.size()) * metrics.rowHeight == heightOf(block);
}

bool RowLayout::predictsRows(const QTextBlock& block) const {
    return hexMetrics(block, block.text()).has_value();
}

std::optional<int> RowLayout::predictedLastRow(const QTextBlock& block) const {
    const QString text = block.text();
    const std::optional<HexMetrics> metrics = hexMetrics(block, text);
    if (!metrics || !metrics->rowStarts(text, lineWidth(), m_starts))
        return {};
    return m_starts.back();
}

std::optional<QRectF> RowLayout::predictedLastRowRect(const QTextBlock& block) const {
    const QString text = block.text();
    const std::optional<HexMetrics> metrics = hexMetrics(block, text);
    if (!metrics || !hexRows(block, text, *metrics, m_starts))
        return {};
    const int rows = static_cast<int>(m_starts.size());
    return QRectF(margin(), top(block) + (rows - 1) * metrics->rowHeight, lineWidth(),
                  metrics->rowHeight);
}

bool RowLayout::predictedExactly(const QTextBlock& block) const {
    if (block.userState() == m_round)
        return true;
    const QString text = block.text();
    const std::optional<HexMetrics> metrics = hexMetrics(block, text);
    return metrics && hexRows(block, text, *metrics, m_starts);
}

// Pictures for a paragraph of hexadecimal text (`text`).
HexCells* RowLayout::cellsFor(const HexCells::Look& device, const QTextBlock& block,
                              QStringView text) {
    const std::optional<QFont> font = hexFont(block, text);
    if (!font)
        return nullptr;
    HexCells::Look look = device;
    look.font = *font;
    if (m_cells && m_cells->look() == look)
        return m_cells.get();
    if (m_noCells && *m_noCells == look)
        return nullptr;
    m_cells = HexCells::make(look);
    if (!m_cells)
        m_noCells = look;
    return m_cells.get();
}

// Fills `clip` but the rows of pictures a draw shows, before any is drawn:
// the stripes between rows, and each row's stripe beside it. The rows are
// drawn after it and cover whatever it put under them, so rows that overlap
// need nothing more than to go on below the lowest one yet.
void RowLayout::fillAround(QPainter* painter, const QRect& clip, QRgb colour) const {
    const QColor c = QColor::fromRgba(colour);
    const auto fill = [&](int left, int top, int right, int bottom) {
        if (left < right && top < bottom)
            painter->fillRect(QRect(left, top, right - left, bottom - top), c);
    };
    const int right = clip.x() + clip.width();
    const int bottom = clip.y() + clip.height();
    int y = clip.y(); // filled above, or under a row
    for (const Shown& s : m_shown)
        for (std::size_t i = s.rowsFrom; i < s.rowsTo; ++i) {
            const TextRow& r = m_rows[i];
            const int top = std::max(r.y, clip.y());
            const int end = std::min(r.y + s.cells->rowHeight(), bottom);
            if (top >= end)
                continue;
            fill(clip.x(), y, right, top);
            const int width = s.cells->rowWidth(QStringView(s.text).mid(r.start, r.length));
            fill(clip.x(), top, std::min(r.x, right), end);
            fill(std::max(r.x + width, clip.x()), top, right, end);
            y = std::max(y, end);
        }
    fill(clip.x(), y, right, bottom);
}

// The rows of the paragraph (its text `text`) that fall in `clip`, each to be
// a copy of its pictures, in the document's pixels: the rows as Qt laid them
// out, or as they are predicted where Qt has not. In whole pixels, as tall as the
// pictures. False, with none added, where a row cannot be put together.
bool RowLayout::hexRowsShown(const HexCells& cells, const QTextBlock& block, QStringView text,
                             const QRectF& clip) const {
    const double left = margin();
    const double top = this->top(block);
    const QTextLayout* layout = block.layout();
    if (!isWhole(left) || !isWhole(top) || !layout->preeditAreaText().isEmpty() ||
        !layout->formats().isEmpty())
        return false;
    const int rowHeight = cells.rowHeight();
    const std::size_t first = m_rows.size();
    const auto give = [&](int start, int length, int x, int y) {
        const double at = top + y;
        if (at <= clip.bottom() && at + rowHeight >= clip.top())
            m_rows.push_back({start, length, static_cast<int>(left) + x, static_cast<int>(at)});
        return HexCells::canCompose(QStringView(text).mid(start, length));
    };
    bool composed = true;
    if (block.userState() == m_round) {
        for (int i = 0; composed && i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            composed = line.height() == rowHeight && isWhole(line.x()) && isWhole(line.y()) &&
                       give(line.textStart(), line.textLength(), static_cast<int>(line.x()),
                            static_cast<int>(line.y()));
        }
    } else {
        composed = hexRows(block, text, cells.metrics(), m_starts);
        const int n = composed ? static_cast<int>(m_starts.size()) : 0;
        for (int i = 0; composed && i < n; ++i) {
            const int start = m_starts[static_cast<std::size_t>(i)];
            const int end = i + 1 < n ? m_starts[static_cast<std::size_t>(i) + 1]
                                      : static_cast<int>(text.size());
            composed = give(start, end - start, 0, i * rowHeight);
        }
    }
    if (!composed)
        m_rows.resize(first);
    return composed;
}

void RowLayout::layOut(const QTextBlock& block) const {
    if (!block.isValid() || block.userState() == m_round)
        return;
    QTextLayout* l = block.layout();
    QTextOption option = m_option;
    const Qt::LayoutDirection direction = block.textDirection();
    option.setTextDirection(direction);
    option.setAlignment(QStyle::visualAlignment(direction, block.blockFormat().alignment()));
    l->setTextOption(option);
    const double width = lineWidth();
    double y = 0;
    l->beginLayout();
    for (;;) {
        QTextLine line = l->createLine();
        if (!line.isValid())
            break;
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    l->endLayout();
    QTextBlock b = block;
    b.setUserState(m_round);
    const int height = std::max(1, static_cast<int>(std::ceil(y)));
    if (height != b.lineCount()) {
        b.setLineCount(height);
        heightChanged(b);
    }
}

// Its shaped text is kept through the layout: only its rows are broken
// again.
void RowLayout::letGo(const QTextBlock& block) {
    QTextLayout* l = block.layout();
    if (!l || !l->cacheEnabled())
        return;
    l->setCacheEnabled(false);
    if (l->lineCount() == 0)
        return; // nothing shaped
    QTextBlock b = block;
    b.setUserState(-1);
    layOut(b);
}

// A tab takes a tab stop, other control characters nothing.
double RowLayout::advance(char16_t c) const {
    if (c == u'\t')
        return m_option.tabStopDistance();
    return c < 0x20 ? 0 : m_advances->of(c);
}

// The height its text will take, broken into rows as Qt breaks text: after
// blanks, before and after wide characters, anywhere in a word wider than a
// row. A row is as tall as the face of a wide character where it holds one,
// or digits, blanks or signs that follow one (they take its script). Laid
// out, the paragraph takes its true height.
int RowLayout::predictedHeight(const QTextBlock& block, bool* object) const {
    const QString text = block.text();
    // Hexadecimal text in whole pixels: its rows as they will be drawn.
    if (const std::optional<HexMetrics> metrics = hexMetrics(block, text);
        metrics && metrics->rowStarts(text, lineWidth(), m_starts))
        return static_cast<int>(m_starts.size()) * metrics->rowHeight;
    const double width = lineWidth();
    int height = 0;
    double x = 0;
    bool tall = false;   // the row so far
    bool inWide = false; // the script of the text so far is a wide one
    const auto nextRow = [&] {
        height += tall ? m_wideRowHeight : m_rowHeight;
        x = 0;
        tall = false;
    };
    const char16_t* c = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        if (c[i] == QChar::ObjectReplacementCharacter && object)
            *object = true; // an embedded object, a picture: not text
        if (c[i] == QChar::LineSeparator) {
            nextRow();
            ++i;
            continue;
        }
        double word = 0;
        bool tallWord = false;
        if (isWide(c[i])) {
            word = advance(c[i++]);
            inWide = tallWord = true;
        } else {
            while (i < n && c[i] != u' ' && c[i] != QChar::LineSeparator && !isWide(c[i])) {
                if (QChar::isLetter(c[i]))
                    inWide = false;
                tallWord = tallWord || inWide;
                word += advance(c[i++]);
            }
        }
        double blanks = 0;
        while (i < n && c[i] == u' ')
            blanks += advance(c[i++]);
        tallWord = tallWord || (blanks > 0 && inWide);
        if (x > 0 && x + word > width)
            nextRow();
        while (word > width) {
            tall = tall || tallWord;
            nextRow();
            word -= width;
        }
        x += word + blanks;
        tall = tall || tallWord;
    }
    nextRow();
    return height;
}

bool RowLayout::settingsChanged() const {
    const QTextDocument* doc = document();
    return m_round == 0 || doc->defaultFont() != m_font || doc->pageSize().width() != m_width ||
           doc->documentMargin() != m_margin || !sameOption(doc->defaultTextOption(), m_option);
}

// Everything is laid out anew: each paragraph is given the height its text
// will take, and is laid out when shown.
void RowLayout::startOver() {
    QTextDocument* doc = document();
    m_font = doc->defaultFont();
    m_hexFormat = -1;
    m_width = doc->pageSize().width();
    m_margin = doc->documentMargin();
    m_option = doc->defaultTextOption();
    ++m_round;
    m_rowHeight = rowHeight(QStringLiteral("0"), m_font);
    m_wideRowHeight = rowHeight(QStringLiteral("0\u4E2D"), m_font);
    m_advances.emplace(m_font);
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        b.setLineCount(predictedHeight(b));
    m_changedFrom = 0;
    announce();
}

void RowLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    QTextDocument* doc = document();
    if (settingsChanged()) {
        startOver();
        return;
    }
    // The whole document again with nothing new (the view's width set
    // again as it was): every paragraph stands as it is.
    if (from == 0 && charsRemoved == 0 && charsAdded == doc->characterCount())
        return;
    QTextBlock b = doc->findBlock(from);
    if (!b.isValid())
        b = doc->lastBlock();
    QTextBlock last = doc->findBlock(from + charsAdded);
    const double changed = top(b);
    bool object = false;
    bool plain = doc->rootFrame()->childFrames().isEmpty();
    if (from == 0) {
        m_plainFormat = -1; // the formats may be new (a cleared document)
        m_hexFormat = -1;
    }
    for (; b.isValid(); b = b.next()) {
        b.setUserState(-1);
        b.setLineCount(predictedHeight(b, &object));
        // Appended paragraphs share one format: it is looked at once.
        if (b.blockFormatIndex() != m_plainFormat) {
            if (isPlainFormat(b))
                m_plainFormat = b.blockFormatIndex();
            else
                plain = false;
        }
        if (b == last)
            break;
    }
    plain = plain && !object;
    if (!plain && m_richContent)
        std::exchange(m_richContent, nullptr)();
    m_changedFrom = m_changedFrom < 0 ? changed : std::min(m_changedFrom, changed);
    announce();
}

void RowLayout::heightChanged(const QTextBlock& from) const {
    const double at = top(from);
    m_changedFrom = m_changedFrom < 0 ? at : std::min(m_changedFrom, at);
    if (m_drawing)
        m_announceDue = true;
    else
        const_cast<RowLayout*>(this)->announce();
}

void RowLayout::announce() {
    const int height = document()->lineCount();
    if (height != m_height || m_width != m_announcedWidth) {
        m_height = height;
        m_announcedWidth = m_width;
        if (!m_sizeChange || !m_sizeChange())
            emit documentSizeChanged(documentSize());
    }
    if (m_changedFrom >= 0) {
        const double from = std::exchange(m_changedFrom, -1);
        emit update(QRectF(0, from, kNoWrap, kNoWrap + height));
    }
}

} // namespace platform
