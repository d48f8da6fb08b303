// Kept glyphs: the newest blocks keep the glyphs their layout shaped until
// they are out of view, so that painting them under a flood does not shape
// them again.
//
// Invariants:
// - Only blocks near the end, as many as the view can show, are marked.
// - A marker goes with its block, so the list names no block that is gone;
//   letting all go leaves no block marked.

#include "richedit/richedit.h"

#include "richedit/rowlayout.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <vector>

namespace platform {

namespace {

// Draws nothing of the layout: above its first row.
void drawNowhere(const QTextLayout& layout) {
    // Begun once: beginning a painter costs more than what it is used for.
    // Never ended: an image that goes while painted is warned of at exit.
    static QPainter* const painter =
        new QPainter(new QImage(1, 1, QImage::Format_ARGB32_Premultiplied));
    layout.draw(painter, -layout.position(), {}, QRectF(0, -2, 1, 1));
}

// Whether a layout in Qt's own document layout can let go of the glyphs it
// kept. Qt's layout lays a block out again only when it changes; but a
// layout that keeps no glyphs frees them at the end of each draw, though
// Qt does not promise it: checked once, on a layout of its own, that the
// memory comes back. Not with RICHEDIT_PLAIN_QT set, nor where it cannot
// be told: such a box keeps no glyphs.
bool drawingFreesGlyphs() {
    static const bool frees = [] {
        if (qEnvironmentVariableIntValue("RICHEDIT_PLAIN_QT"))
            return false;
#ifdef __GLIBC__
        constexpr int kCharacters = 20000;
        QTextLayout probe(QString(kCharacters, QLatin1Char('x')), QFont());
        probe.setCacheEnabled(true);
        probe.beginLayout();
        for (QTextLine line = probe.createLine(); line.isValid(); line = probe.createLine())
            line.setLineWidth(400);
        probe.endLayout();
        const auto used = [] {
            const struct mallinfo2 m = mallinfo2();
            return m.uordblks + m.hblkhd;
        };
        const std::size_t kept = used();
        probe.setCacheEnabled(false);
        drawNowhere(probe);
        const std::size_t after = used();
        // A glyph, its advance and its place take more than 8 bytes.
        return after < kept && kept - after >= std::size_t(kCharacters) * 8;
#else
        return false;
#endif
    }();
    return frees;
}

} // namespace

// Marks a block whose layout keeps its shaped glyphs. It goes with its
// block, so the list never names a block that is gone.
class RichEdit::KeptGlyphs : public QTextBlockUserData {
public:
    using List = std::vector<KeptGlyphs*>;
    KeptGlyphs(std::shared_ptr<List> list, const QTextBlock& block)
        : block(block), m_list(std::move(list)) {
        m_list->push_back(this);
    }
    ~KeptGlyphs() override { std::erase(*m_list, this); }
    const QTextBlock block;

private:
    std::shared_ptr<List> m_list;
};

// Marked before the edit that lays them out ends: a layout frees its glyphs
// at the end of its layout, and at the end of each paint, unless it keeps
// them. Only the newest blocks, as many as the view can show (each is a row
// at least).
void RichEdit::keepGlyphs(QTextBlock from) {
    const RowLayout* layout = this->rows();
    if (!layout && !drawingFreesGlyphs())
        return;
    const int rows = viewport()->height() / std::max(1, fontMetrics().lineSpacing()) + 2;
    QTextBlock b = QTextEdit::document()->lastBlock();
    for (int n = 0; b.isValid() && n < rows; ++n, b = b.previous()) {
        // Rows drawn without Qt's layout need no glyphs kept.
        if (!b.userData() && !(layout && layout->predictsRows(b))) {
            b.layout()->setCacheEnabled(true);
            b.setUserData(new KeptGlyphs(m_keptGlyphs, b));
        }
        if (b == from)
            break;
    }
}

// Blocks out of view let their glyphs go (all of them, with `all`); drawn
// again, they are shaped again.
void RichEdit::releaseGlyphs(bool all) {
    if (m_keptGlyphs->empty())
        return;
    const double top = verticalScrollBar()->value();
    const double bottom = top + viewport()->height();
    std::vector<QTextBlock> going;
    for (const KeptGlyphs* k : *m_keptGlyphs) {
        const QRectF r = all ? QRectF() : placeOf(k->block);
        if (all || r.bottom() < top || r.top() > bottom)
            going.push_back(k->block);
    }
    RowLayout* layout = rows();
    for (QTextBlock& b : going) {
        if (layout) {
            layout->letGo(b); // laid out again
        } else {
            b.layout()->setCacheEnabled(false);
            if (drawingFreesGlyphs())
                drawNowhere(*b.layout());
        }
        b.setUserData(nullptr); // the marker goes
    }
    Q_ASSERT(!all || m_keptGlyphs->empty());
}

} // namespace platform
