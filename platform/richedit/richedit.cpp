// The box: what it is made of, its text as a whole, its bound, its
// background and its files. The jobs it leans on have files of their own:
// appendqueue.cpp, continuations.cpp, paintpace.cpp, keptglyphs.cpp,
// selection.cpp, and rowbreaker.h for where rows break.
//
// Invariants:
// - After a trim the first paragraph starts a line: it is never a
//   continuation.

#include "richedit/richedit.h"

#include "files/replacefile.h"
#include "fonts/fonts.h"
#include "gui/accessiblefactory.h"
#include "richedit/fastpaths.h"
#include "richedit/paintpace.h"
#include "richedit/richeditaccessible.h"
#include "richedit/richeditparts.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"
#include "richedit/textbuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string_view>

namespace platform {

using namespace richedit_parts;

namespace {

AnsiString withPath(std::string_view utf8Format, const QString& path) {
    return ansi(utf8Format) + fromQString(QDir::toNativeSeparators(path));
}

} // namespace

RichEdit::RichEdit(QWidget* parent)
    : QTextEdit(parent), m_keptGlyphs(std::make_shared<std::vector<KeptGlyphs*>>()) {
    ui::installAccessibleFactory<RichEdit, richEditAccessible>();
    setAcceptRichText(true);
    setLineWrapMode(QTextEdit::WidgetWidth);
    // As the rich-edit control by default: Tab moves to the next control,
    // and a right click opens no menu unless the window gives it one.
    setTabChangesFocus(true);
    setContextMenuPolicy(Qt::NoContextMenu);
    m_scrollBar = new ViewScrollBar(Qt::Vertical);
    setVerticalScrollBar(m_scrollBar);
    // A wrapped view's horizontal bar has nothing to show, yet the text
    // sets its steps with every change.
    setHorizontalScrollBar(new ViewScrollBar(Qt::Horizontal));
    m_paintTimer = new QTimer(this);
    m_paintTimer->setSingleShot(true);
    m_paintTimer->setTimerType(Qt::PreciseTimer);
    connect(m_paintTimer, &QTimer::timeout, this, [this] { paintNow(); });
    layOutUnshaped();
    connect(document(), &QTextDocument::contentsChange, this, [this] {
        ++m_changes;
        if (!m_appending)
            m_pendingLead = -1;
    });
}

RichEdit::~RichEdit() {
    // A view that goes while it holds its window's repaints lets them go.
    if (m_hold)
        static_cast<WindowPaintHold*>(m_hold.data())->release(this, false);
}

void RichEdit::setBound(int characters, int paragraphs) {
    settle();
    m_boundCharacters = std::max(0, characters);
    m_boundParagraphs = std::max(0, paragraphs);
    followContent();
    trimToBound();
}

// A box that receives without end lays out only what it shows, unless it
// holds what only Qt's layout lays out.
void RichEdit::followContent() {
    QTextDocument* doc = QTextEdit::document();
    if ((m_boundCharacters <= 0 && m_boundParagraphs <= 0) || m_richContent || rows() ||
        !fastPathOn(FastPath::RowLayout))
        return;
    auto* layout = new RowLayout(doc);
    layout->onSizeChange([this] { return followDocumentSize(); });
    layout->onRichContent([this] {
        m_richContent = true;
        // Not inside the change that the layout is still handling; and not
        // when the box was cleared meanwhile.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_richContent) {
                    releaseGlyphs(true);
                    QTextEdit::document()->setDocumentLayout(nullptr); // Qt's own
                    followBackground();
                }
            },
            Qt::QueuedConnection);
    });
    doc->setDocumentLayout(layout);
    followBackground();
}

AnsiString RichEdit::text() const {
    QString s = logicalText();
    s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return fromQString(s);
}

void RichEdit::setText(const AnsiString& text) {
    m_appends.clear(); // the new text replaces them too
    m_appendedCharacters = 0;
    NoUndo noUndo(document());
    setPlainText(toLineFeeds(text));
}

int RichEdit::lineCount() const {
    const QString s = logicalText();
    if (s.isEmpty())
        return 0;
    const int breaks = static_cast<int>(s.count(QLatin1Char('\n')));
    return s.endsWith(QLatin1Char('\n')) ? breaks : breaks + 1;
}

AnsiString RichEdit::line(int i) const {
    return fromQString(logicalText().section(QLatin1Char('\n'), i, i));
}

// Drops the oldest text once the box is past its bound, down to
// kTrimToEighths of it: whole paragraphs, and then the rest of a line whose start
// went, unless that is the line still growing, whose oldest part goes.
void RichEdit::trimToBound() {
    if (m_boundCharacters <= 0 && m_boundParagraphs <= 0)
        return;
    QTextDocument* doc = QTextEdit::document();
    QAbstractTextDocumentLayout* layout = doc->documentLayout();
    const int characters = doc->characterCount();
    const int paragraphs = doc->blockCount();
    const double height = layout->documentSize().height();
    const int needCharacters = m_boundCharacters > 0 && characters > m_boundCharacters
                                   ? characters - m_boundCharacters / 8 * kTrimToEighths
                                   : 0;
    const int needParagraphs = m_boundParagraphs > 0 && paragraphs > m_boundParagraphs
                                   ? paragraphs - m_boundParagraphs / 8 * kTrimToEighths
                                   : 0;
    const double needHeight =
        height > kBoundHeight ? height - kBoundHeight / 8 * kTrimToEighths : 0;
    if (needCharacters == 0 && needParagraphs == 0 && needHeight == 0)
        return;
    int droppedCharacters = 0;
    int droppedParagraphs = 0;
    double droppedHeight = 0;
    QTextBlock b = doc->begin();
    while (b.next().isValid() &&
           (droppedCharacters < needCharacters || droppedParagraphs < needParagraphs ||
            droppedHeight < needHeight)) {
        droppedCharacters += b.length();
        ++droppedParagraphs;
        if (needHeight > 0)
            droppedHeight += placeOf(b).height();
        b = b.next();
    }
    QTextBlock lineStart = b;
    while (lineStart.isValid() && rtf::continuesPrevious(lineStart))
        lineStart = lineStart.next();
    if (lineStart.isValid())
        b = lineStart;
    const QTextBlockFormat format = lineFormat(b.blockFormat(), false);
    const Appending appending(m_appending);
    NoUndo noUndo(doc);
    QTextCursor c(doc);
    c.beginEditBlock();
    c.setPosition(b.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    c.setBlockFormat(format);
    c.endEditBlock();
    Q_ASSERT(!rtf::continuesPrevious(doc->begin()));
#ifdef __GLIBC__
    // The dropped text leaves its memory free all through the heap, where
    // the allocator keeps it: a box that trims for days would hold the
    // high-water mark of each trim. A trim is rare; hand the pages back.
    malloc_trim(0);
#endif
}

RowLayout* RichEdit::rows() const {
    return dynamic_cast<RowLayout*>(QTextEdit::document()->documentLayout());
}

// A bounded box's place of a block lays nothing out: the block may have been
// scrolled past unseen.
QRectF RichEdit::placeOf(const QTextBlock& block) const {
    if (const RowLayout* layout = rows())
        return layout->placeOf(block);
    return QTextEdit::document()->documentLayout()->blockBoundingRect(block);
}

// As the rich-edit control draws its text; HarfBuzz would otherwise take a
// fifth of laying out a received batch.
void RichEdit::layOutUnshaped() {
    QTextDocument* doc = QTextEdit::document();
    if (!(doc->defaultFont().styleStrategy() & QFont::PreferNoShaping))
        doc->setDefaultFont(fonts::unshaped(doc->defaultFont()));
}

bool RichEdit::viewportEvent(QEvent* e) {
    if (readsContent(e->type()))
        settle();
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        followBackground(); // before the repaint that follows
    if (e->type() != QEvent::Paint)
        return QTextEdit::viewportEvent(e);
    if (m_paintDue) {
        m_paintDue = false;
        m_sincePaint.start(); // the next slot counts from the paint itself
    }
    RowLayout* layout = rows();
    const std::optional<QRgb> plain = plainBackground();
    if (layout)
        layout->setPlainBackground(plain);
    if (m_layoutFills) {
        if (layout && plain) {
            layout->fillNextDraw(true);
        } else {
            // No longer the layout's to fill: this once as the view would
            // have filled it, then by the view again.
            QPainter painter(viewport());
            painter.fillRect(static_cast<QPaintEvent*>(e)->rect(),
                             viewport()->palette().brush(viewport()->backgroundRole()));
            followBackground();
        }
    }
    const bool handled = QTextEdit::viewportEvent(e);
    if (layout && rows() == layout)
        layout->fillNextDraw(false); // not left for another painter
    return handled;
}

// On a plain background a bounded box's layout fills the view's background
// itself, around its rows of pictures: the view's own fill under them would
// be painted over at once.
void RichEdit::followBackground() {
    const bool fills = rows() && plainBackground();
    if (fills == m_layoutFills)
        return;
    m_layoutFills = fills;
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent, fills);
}

// The colour the viewport fills itself with, where that is all it does.
std::optional<QRgb> RichEdit::plainBackground() const {
    const QWidget* v = viewport();
    if (!v->autoFillBackground() || v->testAttribute(Qt::WA_StyleSheet))
        return {};
    const QBrush brush = v->palette().brush(v->backgroundRole());
    if (brush.style() != Qt::SolidPattern || !brush.isOpaque())
        return {};
    return brush.color().rgba();
}

void RichEdit::saveToFile(const QString& path) const {
    switch (replaceFile(path, rtf::write(*document()))) {
    case ReplaceResult::Done:
        return;
    case ReplaceResult::NotCreated:
        throw FileCreateError(withPath("不能创建文件 ", path));
    case ReplaceResult::NotWritten:
        throw StreamError("Failed to Save Stream");
    }
}

void RichEdit::loadFromFile(const QString& path) {
    settle(); // a failed load leaves the content as it was
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileOpenError(withPath("不能打开文件 ", path));
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw StreamError("Failed to Load Stream");
    NoUndo noUndo(document());
    if (rtf::isRtf(data)) {
        rtf::read(data, *document());
    } else {
        const QString text = toLineFeeds(data.toStdString());
        TextBuilder builder(*document());
        const QTextCharFormat format = builder.defaultFormat();
        for (qsizetype at = 0;;) {
            const qsizetype end = text.indexOf(QLatin1Char('\n'), at);
            builder.text(text.mid(at, end < 0 ? -1 : end - at), format);
            if (end < 0)
                break;
            builder.lineBreak();
            at = end + 1;
        }
        builder.finish();
    }
    moveCursor(QTextCursor::Start);
}

} // namespace platform
