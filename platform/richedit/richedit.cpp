#include "richedit/richedit.h"

#include "files/replacefile.h"
#include "fonts/fonts.h"
#include "gui/accessiblefactory.h"
#include "richedit/fastpaths.h"
#include "richedit/hexcells.h"
#include "richedit/richeditaccessible.h"
#include "richedit/rowlayout.h"
#include "richedit/rtf.h"
#include "richedit/textbuilder.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <functional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

AnsiString withPath(std::string_view utf8Format, const QString& path) {
    return ansi(utf8Format) + fromQString(QDir::toNativeSeparators(path));
}

// CR LF and a lone CR each become one LF, in one pass over the text.
QString toLineFeeds(std::string_view text) {
    QString s = toQString(text);
    if (text.find('\r') == std::string_view::npos) // hexadecimal text never has one
        return s;
    char16_t* const p = reinterpret_cast<char16_t*>(s.data());
    const qsizetype n = s.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] != u'\r') {
            p[w++] = p[i];
            continue;
        }
        p[w++] = u'\n';
        if (i + 1 < n && p[i + 1] == u'\n')
            ++i;
    }
    s.truncate(w);
    return s;
}

// A paragraph format that continues the paragraph before it, or starts a
// line of its own.
QTextBlockFormat lineFormat(QTextBlockFormat format, bool continuation) {
    if (continuation)
        format.setProperty(rtf::kContinuationProperty, true);
    else
        format.clearProperty(rtf::kContinuationProperty);
    return format;
}

// Programmatic changes are not undoable, as in the rich-edit control.
class NoUndo {
public:
    explicit NoUndo(QTextDocument* doc) : m_doc(doc), m_was(doc->isUndoRedoEnabled()) {
        m_doc->setUndoRedoEnabled(false);
    }
    ~NoUndo() { m_doc->setUndoRedoEnabled(m_was); }

private:
    QTextDocument* m_doc;
    bool m_was;
};

// The lead byte that the bytes end with when it has no trail byte yet, or -1.
int loneLeadAtEnd(std::string_view bytes) {
    std::size_t last = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); i += charSizeAt(bytes, i))
        last = i;
    if (last + 1 != bytes.size())
        return -1;
    const auto b = static_cast<unsigned char>(bytes[last]);
    return b >= 0x81 && b <= 0xFE ? b : -1;
}

// A scroll bar that repaints only when what it shows changes: the place and
// size of its handle, whether it can move, at which end it stands. The range
// of a view that takes appends changes with nearly every append, mostly by
// less than a pixel of the handle.
class ViewScrollBar : public QScrollBar {
public:
    explicit ViewScrollBar(Qt::Orientation orientation) : QScrollBar(orientation) {}

    // While the view's repaints are held, changes are only noted: a range
    // that grows moves the handle up, and the scroll to the newest text at
    // the paint slot moves it back.
    void hold() { m_held = true; }
    void release() {
        m_held = false;
        if (std::exchange(m_changed, false))
            sliderChange(SliderValueChange);
    }

protected:
    void sliderChange(SliderChange change) override {
        if (m_held && change != SliderOrientationChange) {
            m_changed = true;
            return;
        }
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect handle = style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                     QStyle::SC_ScrollBarSlider, this);
        // Whether it can move, and at which end it stands (a style may draw
        // an arrow that leads nowhere apart).
        const int ends = (minimum() < maximum() ? 1 : 0) | (value() == minimum() ? 2 : 0) |
                         (value() == maximum() ? 4 : 0);
        if (change != SliderOrientationChange && handle == m_handle && ends == m_ends)
            return;
        m_handle = handle;
        m_ends = ends;
        m_look = QPixmap();
        QScrollBar::sliderChange(change);
    }
    void resizeEvent(QResizeEvent* e) override {
        m_handle = QRect(); // the next change repaints
        QScrollBar::resizeEvent(e);
    }
    // A bar that shows nothing new is repainted all the same whenever the
    // scroll area lays out its bars (with both bars on, with each change of
    // the text's height, as each is raised over the other): it then shows
    // its last look again instead of drawing it anew. Under the mouse (a
    // part lit or pressed) it is drawn as Qt draws it; any other event
    // (style, palette, size) may change the look.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Paint)
            m_look = QPixmap();
        return QScrollBar::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (underMouse() || isSliderDown() || mouseGrabber() == this) {
            m_look = QPixmap();
            QScrollBar::paintEvent(e);
            return;
        }
        if (m_look.isNull()) {
            const qreal ratio = devicePixelRatioF();
            m_look = QPixmap(size() * ratio);
            m_look.setDevicePixelRatio(ratio);
            m_look.fill(Qt::transparent);
            QPainter p(&m_look);
            QStyleOptionSlider option;
            initStyleOption(&option);
            option.subControls = QStyle::SC_All;
            option.activeSubControls = QStyle::SC_None;
            style()->drawComplexControl(QStyle::CC_ScrollBar, &option, &p, this);
        }
        QPainter(this).drawPixmap(0, 0, m_look);
    }

private:
    QPixmap m_look;
    QRect m_handle;
    int m_ends = -1;
    bool m_held = false;
    bool m_changed = false;
};

// Holds back the repaints of a window while any of its views holds them:
// the window's request to paint waits and goes out again when the views let
// go. What changed meanwhile is painted then, just as Qt recorded it (only
// the changed strip of a view, a scroll bar only when it changed). The first
// view whose paint slot comes lets the others go with it, so that the views
// of one window keep one pace and the window paints at it.
class WindowPaintHold : public QObject {
public:
    static WindowPaintHold* of(QWidget* window) {
        // Found by its type, not its name: another child may carry any name.
        for (QObject* child : window->children())
            if (auto* hold = dynamic_cast<WindowPaintHold*>(child))
                return hold;
        auto* hold = new WindowPaintHold(window);
        window->installEventFilter(hold);
        return hold;
    }
    // `paint` lets the view go at another view's paint slot.
    void hold(const QObject* view, std::function<void()> paint) {
        m_holders.emplace_back(view, std::move(paint));
    }
    void release(const QObject* view, bool withOthers) {
        std::erase_if(m_holders, [view](const auto& h) { return h.first == view; });
        if (withOthers)
            for (const auto& h : std::exchange(m_holders, {}))
                h.second();
        if (m_holders.empty() && m_kept) {
            m_kept = false;
            QCoreApplication::postEvent(parent(), new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        }
    }
    // `take` runs at the start of the window's next paint pass, before the
    // pass paints: what a released view received since it let go is painted
    // with it, taken in one edit.
    void beforePaint(const QObject* view, std::function<void()> take) {
        if (std::any_of(m_takers.begin(), m_takers.end(),
                        [view](const auto& t) { return t.first == view; }))
            return;
        if (m_takers.empty())
            QCoreApplication::postEvent(parent(), new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
        m_takers.emplace_back(view, std::move(take));
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != parent() || e->type() != QEvent::UpdateRequest)
            return false;
        if (!m_holders.empty()) {
            m_kept = true;
            return true;
        }
        for (const auto& t : std::exchange(m_takers, {}))
            t.second();
        return false;
    }

private:
    explicit WindowPaintHold(QWidget* window) : QObject(window) {}
    std::vector<std::pair<const QObject*, std::function<void()>>> m_holders;
    std::vector<std::pair<QPointer<const QObject>, std::function<void()>>> m_takers;
    bool m_kept = false;
};

// Appends mark the box as appending, so that only other changes end the
// wait for a trail byte.
class Appending {
public:
    explicit Appending(bool& flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~Appending() { m_flag = m_was; }

private:
    bool& m_flag;
    bool m_was;
};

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

QString RichEdit::logicalText() const {
    settle();
    QString out;
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (b != document()->begin() && !rtf::continuesPrevious(b))
            out += QLatin1Char('\n');
        out += b.text();
    }
    // Shift+Enter breaks a line inside a paragraph; it is a line break all
    // the same, as in the rich-edit control.
    out.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return out;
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

void RichEdit::addLine(const AnsiString& text) {
    queue({toLineFeeds(text), true, false});
    m_pendingLead = -1;
}

void RichEdit::appendToLastLine(const AnsiString& text) {
    const bool join = m_pendingLead >= 0 && !text.empty();
    const AnsiString joined = join ? AnsiString(1, char(m_pendingLead)) + text : AnsiString();
    const std::string_view bytes = join ? std::string_view(joined) : std::string_view(text);
    const int lead = text.empty() ? m_pendingLead : loneLeadAtEnd(bytes);
    queue({toLineFeeds(bytes), false, join});
    m_pendingLead = lead;
}

void RichEdit::queue(Append a) {
    ++m_changes;
    m_appendedCharacters += a.text.size();
    m_appends.push_back(std::move(a));
    // A flood goes in in pieces of a bounded size between two paint slots:
    // one edit's cost grows with its text.
    if (m_appendedCharacters >= kAppendPiece)
        applyAppends();
    schedulePaint();
}

void RichEdit::settle() const {
    if (!m_appends.empty())
        const_cast<RichEdit*>(this)->applyAppends();
}

void RichEdit::applyAppends() {
    if (m_appends.empty())
        return;
    const std::vector<Append> appends = joined(std::exchange(m_appends, {}));
    m_appendedCharacters = 0;
    // The scroll bar shows where the appends leave it, not each step.
    auto* scrollBar =
        verticalScrollBar() == m_scrollBar ? static_cast<ViewScrollBar*>(m_scrollBar) : nullptr;
    if (scrollBar)
        scrollBar->hold();
    QTextDocument* doc = QTextEdit::document();
    releaseGlyphs(false);
    NoUndo noUndo(doc);
    const Appending appending(m_appending);
    QTextCursor c(doc);
    // One edit: the appends are laid out once, not line by line.
    c.beginEditBlock();
    int from = -1;
    for (const Append& a : appends) {
        const int at = insertAppend(c, a);
        if (from < 0)
            from = at;
    }
    const CutAhead ahead = cutAhead(c);
    keepGlyphs(doc->findBlock(from));
    c.endEditBlock();
    if (ahead.at < 0) {
        cutLongParagraphs(doc->findBlock(from));
    } else if (ahead.told || cutHolds(ahead)) {
        cutLongParagraphs(doc->findBlock(from), doc->findBlock(ahead.at));
    } else {
        // Rows broke elsewhere: the paragraph goes back whole and is cut
        // after its layout, and no cut is made ahead at this width again.
        m_noCutAheadAt = doc->textWidth();
        const QTextBlockFormat format = doc->findBlock(ahead.at).blockFormat();
        QTextCursor join(doc);
        join.beginEditBlock();
        join.setPosition(ahead.at + 1);
        join.deletePreviousChar();
        join.setBlockFormat(format);
        join.endEditBlock();
        cutLongParagraphs(doc->findBlock(from));
    }
    // The width of a row, for the next cut ahead: told, or from the newest
    // paragraph laid out.
    const QTextBlock last = doc->lastBlock();
    const RowLayout* layout = rows();
    if (const std::optional<QRectF> row = layout ? layout->toldLastRowRect(last) : std::nullopt) {
        m_rowWidth = row->width();
        m_rowsAtWidth = doc->textWidth();
    } else {
        doc->documentLayout()->blockBoundingRect(last);
        if (last.layout() && last.layout()->lineCount() > 0) {
            m_rowWidth = last.layout()->lineAt(0).width();
            m_rowsAtWidth = doc->textWidth();
        }
    }
    trimToBound();
    // The caret goes to the end with every append, as in the rich-edit
    // control; once there it follows the appends by itself.
    const QTextCursor caret = QTextEdit::textCursor();
    if (caret.hasSelection() || caret.position() != doc->characterCount() - 1) {
        c.movePosition(QTextCursor::End);
        QTextEdit::setTextCursor(c);
    }
    if (scrollBar && !m_held)
        scrollBar->release();
}

// Text that joins the line the append before it ends goes in with it, in
// one insert. A line that ends with a break is not joined: the next text
// joins the line before that break.
std::vector<RichEdit::Append> RichEdit::joined(std::vector<Append> appends) {
    std::vector<Append> out;
    out.reserve(appends.size());
    for (Append& a : appends) {
        if (!out.empty() && !a.newLine && !a.replaceLast &&
            !out.back().text.endsWith(QLatin1Char('\n')))
            out.back().text += a.text;
        else
            out.push_back(std::move(a));
    }
    return out;
}

int RichEdit::insertAppend(QTextCursor& c, const Append& a) {
    QTextDocument* doc = QTextEdit::document();
    // Placed, not moved: a cursor that moves lays out the paragraph it
    // leaves, which the append is about to change.
    c.setPosition(doc->characterCount() - 1);
    const QTextBlock last = doc->lastBlock();
    const bool empty = doc->characterCount() <= 1;
    // A break at the very end of the text opens no line of its own.
    const bool trailingBreak = !empty && last.length() <= 1 && last != doc->begin();
    if (!a.newLine && trailingBreak) {
        c.setPosition(last.position() - 1);
    } else if (a.newLine && !empty && !trailingBreak) {
        c.insertBlock(lineFormat(c.blockFormat(), false));
    }
    if (a.replaceLast && c.position() > 0 &&
        doc->characterAt(c.position() - 1) == QChar(QChar::ReplacementCharacter))
        c.deletePreviousChar();
    const int from = c.block().position();
    const qsizetype firstBreak = a.text.indexOf(QLatin1Char('\n'));
    if (firstBreak < 0) {
        c.insertText(a.text);
        return from;
    }
    // Once in a line of its own, the cursor's paragraph format is that of
    // a line: the lines after it go in with one insert, which gives each
    // new paragraph that format.
    c.insertText(a.text.left(firstBreak));
    c.insertBlock(lineFormat(c.blockFormat(), false));
    c.insertText(a.text.mid(firstBreak + 1));
    return from;
}

// Cuts each long paragraph from `from` on where the view wraps it anyway, at
// the start of its last row: the view looks the same and the next append
// lays out only the short remainder.
void RichEdit::cutLongParagraphs(QTextBlock from, QTextBlock until) {
    QTextDocument* doc = QTextEdit::document();
    const RowLayout* rows = this->rows();
    std::vector<std::pair<int, QTextBlockFormat>> cuts;
    for (QTextBlock b = from; b.isValid() && b != until; b = b.next()) {
        if (b.length() - 1 <= kSoftParagraph)
            continue;
        int cut = b.length() - 1;
        if (const std::optional<int> told = rows ? rows->toldLastRow(b) : std::nullopt) {
            if (*told > 0)
                cut = *told;
        } else {
            doc->documentLayout()->blockBoundingRect(b);
            if (const QTextLayout* layout = b.layout(); layout && layout->lineCount() >= 2) {
                const int start = layout->lineAt(layout->lineCount() - 1).textStart();
                if (start > 0)
                    cut = start;
            }
        }
        cuts.emplace_back(b.position() + cut, b.blockFormat());
    }
    if (cuts.empty())
        return;
    QTextCursor split(doc);
    split.beginEditBlock();
    for (auto it = cuts.rbegin(); it != cuts.rend(); ++it) {
        split.setPosition(it->first);
        split.insertBlock(lineFormat(it->second, true));
    }
    keepGlyphs(from);
    split.endEditBlock();
}

// Hexadecimal text breaks only after its blanks, and each of its characters
// has an advance of its own: its rows can be told before Qt lays it out, in
// the width the rows had at the last append. What Qt then lays out is
// checked (cutHolds), and a cut that misses is taken back.
RichEdit::CutAhead RichEdit::cutAhead(QTextCursor& c) {
    QTextDocument* doc = QTextEdit::document();
    const QTextBlock last = doc->lastBlock();
    const QString text = last.text();
    if (!fastPathOn(FastPath::BreakAhead) || text.size() <= kSoftParagraph || m_rowWidth <= 0 ||
        doc->textWidth() != m_rowsAtWidth || doc->textWidth() == m_noCutAheadAt)
        return {};
    if (!HexMetrics::isHex(text))
        return {};
    const QFont font = c.charFormat().font().resolve(doc->defaultFont());
    CutAhead cut;
    int rowStart = 0;
    if (const auto exact = HexMetrics::of(font, doc->defaultTextOption().flags())) {
        // Told in whole pixels, as Qt lays the rows out: nothing to check.
        if (!exact->rowStarts(text, m_rowWidth, cut.starts))
            return {};
        rowStart = cut.starts.back();
        cut.starts.pop_back();
        cut.told = true;
    } else {
        if (!m_advances || m_advances->font() != font)
            m_advances.emplace(font);
        const Advances& advance = *m_advances;
        double width = 0; // of the row so far, its trailing blanks too
        for (qsizetype at = 0; at < text.size();) {
            qsizetype end = at;
            double word = 0;
            while (end < text.size() && text[end] != QLatin1Char(' '))
                word += advance.of(text[end++].unicode());
            double blanks = 0;
            while (end < text.size() && text[end] == QLatin1Char(' '))
                blanks += advance.of(text[end++].unicode());
            if (word > m_rowWidth)
                return {}; // a word wider than a row breaks anywhere
            if (at > rowStart && width + word > m_rowWidth) {
                cut.starts.push_back(rowStart);
                rowStart = static_cast<int>(at);
                width = 0;
            }
            width += word + blanks;
            at = end;
        }
    }
    if (cut.starts.empty())
        return {};
    cut.at = last.position() + rowStart;
    c.setPosition(cut.at);
    c.insertBlock(lineFormat(last.blockFormat(), true));
    c.setPosition(doc->characterCount() - 1);
    return cut;
}

// The rows before the cut came as told, and the first word after it would
// not have fitted in the last of them.
bool RichEdit::cutHolds(const CutAhead& cut) const {
    QTextDocument* doc = QTextEdit::document();
    const QTextBlock head = doc->findBlock(cut.at); // the break ends it
    const QTextBlock tail = head.next();
    doc->documentLayout()->blockBoundingRect(head);
    doc->documentLayout()->blockBoundingRect(tail);
    const QTextLayout* h = head.layout();
    const QTextLayout* t = tail.layout();
    if (!h || !t || h->lineCount() != static_cast<int>(cut.starts.size()) || t->lineCount() < 1)
        return false;
    for (int i = 0; i < h->lineCount(); ++i)
        if (h->lineAt(i).textStart() != cut.starts[static_cast<std::size_t>(i)])
            return false;
    const QString text = tail.text();
    const int wordEnd = static_cast<int>(text.indexOf(QLatin1Char(' ')));
    const QTextLine first = t->lineAt(0);
    const double word =
        first.cursorToX(wordEnd < 0 ? static_cast<int>(text.size()) : wordEnd) - first.cursorToX(0);
    const QTextLine row = h->lineAt(h->lineCount() - 1);
    return row.horizontalAdvance() + word > row.width();
}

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
        if (!b.userData() && !(layout && layout->tellsRows(b))) {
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
#ifdef __GLIBC__
    // The dropped text leaves its memory free all through the heap, where
    // the allocator keeps it: a box that trims for days would hold the
    // high-water mark of each trim. A trim is rare; hand the pages back.
    malloc_trim(0);
#endif
}

// The text box's own answer to a change of the text's size lays out the
// whole scroll area again, with each receive batch. A bounded box's bars
// take the new size as the text box sets them, without that, where no bar
// is to be shown or hidden: the vertical bar always on, the other one
// always on or off, or hidden and staying so, and the text running left to
// right. False where the text box is to answer.
bool RichEdit::followDocumentSize() {
    QScrollBar* down = verticalScrollBar();
    QScrollBar* across = horizontalScrollBar();
    const QSize port = viewport()->size();
    const RowLayout* layout = rows();
    const QSize size = layout ? layout->documentSize().toSize() : QSize();
    const Qt::ScrollBarPolicy policy = horizontalScrollBarPolicy();
    const bool acrossStays = policy != Qt::ScrollBarAsNeeded ||
                             (!across->isVisibleTo(this) && size.width() <= port.width());
    if (!layout || verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOn || !acrossStays ||
        isRightToLeft())
        return false;
    const auto set = [](QScrollBar* bar, int maximum, int page) {
        maximum = std::max(0, maximum);
        // The scroll a shorter range makes goes out as any other scroll.
        if (bar->value() > maximum)
            bar->setValue(maximum);
        // A change of the range alone asks the scroll area to show or hide
        // its bars again, at the next pass of the loop (and to repaint them
        // and the frame), with nearly every append: there is nothing to show
        // or hide.
        const QSignalBlocker quiet(bar);
        bar->setRange(0, maximum);
        bar->setPageStep(page);
    };
    set(across, size.width() - port.width(), port.width());
    set(down, size.height() - port.height(), port.height());
    return true;
}

void RichEdit::schedulePaint() {
    if (m_held) {
        // Under a flood of receive events Qt holds its timers back until the
        // loop is idle, which it never is: the append that finds the paint
        // slot come takes it.
        if (m_sincePaint.isValid() && m_sincePaint.elapsed() >= kPaintInterval)
            paintNow();
        return;
    }
    // A repaint asked for and not done yet takes this text along, scrolled
    // to as the paint slot does, all of it in one edit just before the
    // window paints (unless that never comes: a view no one sees).
    if (m_paintDue && m_sincePaint.elapsed() < 2 * kPaintInterval) {
        WindowPaintHold::of(window())->beforePaint(this, [view = QPointer<RichEdit>(this)] {
            if (view) {
                view->applyAppends();
                view->showNewest();
            }
        });
        return;
    }
    m_paintDue = false;
    m_held = true;
    m_hold = WindowPaintHold::of(window());
    static_cast<WindowPaintHold*>(m_hold.data())->hold(this, [this] { paintNow(); });
    const qint64 since = m_sincePaint.isValid() ? m_sincePaint.elapsed() : kPaintInterval;
    // Never 0: a zero timer waits for an idle loop, which a flood of
    // receive events does not leave.
    m_paintTimer->start(static_cast<int>(std::max<qint64>(1, kPaintInterval - since)));
}

// The caret (the newest text) scrolled into view; what changed repaints
// once, at the next pass of the loop.
void RichEdit::paintNow() {
    if (!m_held)
        return;
    m_paintTimer->stop(); // when another view's slot lets this one go
    // Taken while still held: the scroll bar shows only where the scroll
    // to the newest text leaves it.
    applyAppends();
    m_held = false;
    showNewest();
    if (verticalScrollBar() == m_scrollBar)
        static_cast<ViewScrollBar*>(m_scrollBar)->release();
    m_paintDue = true;
    if (QPointer<QObject> hold = std::exchange(m_hold, nullptr))
        static_cast<WindowPaintHold*>(hold.data())->release(this, true);
    m_sincePaint.start();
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

// The rows that will show are laid out before the scroll to the newest
// text: until then their heights are told from their text.
void RichEdit::showNewest() {
    RowLayout* layout = rows();
    if (layout)
        layout->layOutLast(viewport()->height());
    if (!layout || !scrollToToldEnd(*layout))
        ensureCursorVisible();
}

// With the caret at the end of a paragraph whose rows are told, the view
// scrolls to it as ensureCursorVisible would, without laying the paragraph
// out to find the caret: a running line's paragraph is laid out by no one
// else. False where that cannot be told.
bool RichEdit::scrollToToldEnd(const RowLayout& layout) {
    QTextDocument* doc = QTextEdit::document();
    const QTextCursor caret = QTextEdit::textCursor();
    if (caret.hasSelection() || caret.position() != doc->characterCount() - 1)
        return false;
    const std::optional<QRectF> row = layout.toldLastRowRect(doc->lastBlock());
    if (!row)
        return false;
    // The range as the document's size sets it; otherwise Qt sets it first.
    QScrollBar* bar = verticalScrollBar();
    const int height = viewport()->height();
    if (bar->maximum() != std::max(0, layout.documentSize().toSize().height() - height))
        return false;
    const QRect r = row->toRect();
    if (r.y() < bar->value())
        bar->setValue(r.y());
    else if (r.y() + r.height() > bar->value() + height)
        bar->setValue(r.y() + r.height() - height);
    updateMicroFocus();
    return true;
}

namespace {

// Events whose handling reads the content (a paint shows what the document
// has, and its paint slot comes soon).
bool readsContent(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::InputMethodQuery:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
        return true;
    default:
        return false;
    }
}

} // namespace

bool RichEdit::event(QEvent* e) {
    if (readsContent(e->type()))
        settle();
    const bool handled = QTextEdit::event(e);
    if (e->type() == QEvent::FontChange)
        layOutUnshaped(); // the document has just taken the new font
    return handled;
}

// As the rich-edit control draws its text; HarfBuzz would otherwise take a
// fifth of laying out a received batch.
void RichEdit::layOutUnshaped() {
    QTextDocument* doc = QTextEdit::document();
    if (!(doc->defaultFont().styleStrategy() & QFont::PreferNoShaping))
        doc->setDefaultFont(fonts::unshaped(doc->defaultFont()));
}

// A scroll by half the view or more, as a running line under a flood makes
// each frame, is painted anew: moving the rest of the picture first would
// save little of the paint and cost a copy of it.
void RichEdit::scrollContentsBy(int dx, int dy) {
    QWidget* view = viewport();
    if (dx != 0 || std::abs(dy) < view->height() / 2 || !view->children().isEmpty()) {
        QTextEdit::scrollContentsBy(dx, dy);
        return;
    }
    view->update();
    QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImAnchorRectangle);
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

void RichEdit::paintEvent(QPaintEvent* e) {
    QTextEdit::paintEvent(e);
    endHighlightsAtCuts(e->region());
}

namespace {

// A blank that a row may end with, drawn as nothing.
bool isBlank(QChar c) {
    return c.isSpace() && c != QChar::Nbsp;
}

} // namespace

// Qt draws a selection that goes on past the end of a paragraph over the
// blanks its last row ends with and a quarter of a row beyond, where a row
// inside a paragraph has its highlight end at its last character. At an
// internal cut that shows as a step in the highlight: the step is painted
// again as the line in one paragraph shows it, the background and what the
// row draws there (the blanks, the edge of the character before them). The
// caret stands at the end of the selection, where the step ends.
void RichEdit::endHighlightsAtCuts(const QRegion& region) {
    const QTextCursor selection = QTextEdit::textCursor();
    const std::optional<QRgb> base = selection.hasSelection() ? plainBackground() : std::nullopt;
    if (!base)
        return;
    QTextDocument* doc = QTextEdit::document();
    const QScrollBar* across = horizontalScrollBar();
    const QPoint offset(isRightToLeft() ? across->maximum() - across->value() : across->value(),
                        verticalScrollBar()->value());
    const QRect shown = region.boundingRect().translated(offset);
    const int first = doc->documentLayout()->hitTest(QPointF(0, shown.top()), Qt::FuzzyHit);
    QPainter painter;
    for (QTextBlock b = doc->findBlock(std::max(selection.selectionStart(), first));
         b.isValid() && b.position() < selection.selectionEnd() &&
         placeOf(b).top() <= shown.bottom();
         b = b.next()) {
        const QTextLayout* layout = b.layout();
        if (!rtf::continuesPrevious(b.next()) || !layout || layout->lineCount() == 0 ||
            b.textDirection() != Qt::LeftToRight)
            continue;
        const QTextLine row = layout->lineAt(layout->lineCount() - 1);
        const QString text = b.text();
        int blanks = row.textStart() + row.textLength(); // where the row's blanks start
        while (blanks > row.textStart() && isBlank(text[blanks - 1]))
            --blanks;
        const int from = selection.selectionStart() - b.position();
        const int to = selection.selectionEnd() - b.position();
        if (to <= blanks || from >= b.length())
            continue;
        // Where the line in one paragraph ends the row's highlight: at its
        // last character where the row is selected whole, and on a whole
        // pixel where the selection starts or ends in the row.
        const int rowStart = row.textStart();
        const int rowEnd = rowStart + row.textLength();
        const qreal x = layout->position().x();
        const qreal last = x + row.cursorToX(blanks);
        const qreal left = from >= blanks                    ? std::floor(x + row.cursorToX(from))
                           : from < rowStart && to >= rowEnd ? last
                                                             : std::ceil(last);
        const qreal right =
            to < b.length() ? std::ceil(x + row.cursorToX(to))
                            : std::ceil(x + row.naturalTextRect().right() + row.height() / 4) + 1;
        if (right <= left)
            continue;
        const qreal top = layout->position().y() + row.y();
        if (!painter.isActive()) {
            painter.begin(viewport());
            painter.setClipRegion(region);
            painter.translate(-offset);
        }
        const QRectF step(left, top, right - left, std::ceil(top + row.height()) - top);
        painter.save();
        painter.setClipRect(step, Qt::IntersectClip);
        painter.fillRect(step, QColor::fromRgba(*base));
        painter.setPen(palette().color(QPalette::Text));
        layout->draw(&painter, QPointF(), {}, step);
        painter.restore();
    }
}

// Qt's text box selects one paragraph on a triple click; with a line cut
// into several, the selection is taken on to the line's ends, as it would
// be on the line in one paragraph: from its start to the start of the next
// line, or the end.
void RichEdit::mouseDoubleClickEvent(QMouseEvent* e) {
    QTextEdit::mouseDoubleClickEvent(e);
    if (e->button() == Qt::LeftButton) {
        m_sinceDoubleClick.start();
        m_doubleClickAt = e->position().toPoint();
    }
}

void RichEdit::mousePressEvent(QMouseEvent* e) {
    const bool third = e->button() == Qt::LeftButton && m_sinceDoubleClick.isValid() &&
                       !m_sinceDoubleClick.hasExpired(QApplication::doubleClickInterval()) &&
                       (e->position().toPoint() - m_doubleClickAt).manhattanLength() <
                           QApplication::startDragDistance();
    m_sinceDoubleClick.invalidate();
    QTextEdit::mousePressEvent(e);
    // As Qt selected the paragraph under the click.
    const QTextCursor c = QTextEdit::textCursor();
    m_selectingLines =
        third && c.hasSelection() &&
        c.selectionStart() == QTextEdit::document()->findBlock(c.selectionStart()).position();
    if (m_selectingLines)
        selectWholeLines();
}

// Qt goes on by its paragraphs from the one it selected.
void RichEdit::mouseMoveEvent(QMouseEvent* e) {
    QTextEdit::mouseMoveEvent(e);
    if (m_selectingLines && (e->buttons() & Qt::LeftButton))
        selectWholeLines();
}

void RichEdit::mouseReleaseEvent(QMouseEvent* e) {
    QTextEdit::mouseReleaseEvent(e);
    if (e->button() == Qt::LeftButton)
        m_selectingLines = false;
}

// The selection taken on to the ends of the logical lines it touches, its
// anchor kept on its side.
void RichEdit::selectWholeLines() {
    QTextDocument* doc = QTextEdit::document();
    QTextCursor c = QTextEdit::textCursor();
    QTextBlock first = doc->findBlock(c.selectionStart());
    while (rtf::continuesPrevious(first))
        first = first.previous();
    QTextBlock last = doc->findBlock(c.selectionEnd());
    int end = c.selectionEnd();
    if (end == c.selectionStart() || end != last.position() || rtf::continuesPrevious(last)) {
        while (rtf::continuesPrevious(last.next()))
            last = last.next();
        end = last.next().isValid() ? last.next().position() : last.position() + last.length() - 1;
    }
    const bool back = c.position() < c.anchor();
    if (first.position() == c.selectionStart() && end == c.selectionEnd())
        return;
    c.setPosition(back ? end : first.position());
    c.setPosition(back ? first.position() : end, QTextCursor::KeepAnchor);
    QTextEdit::setTextCursor(c);
}

int RichEdit::toDocument(int logical, bool after) const {
    int joins = 0; // continuation separators before the block
    for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
        if (rtf::continuesPrevious(b))
            ++joins;
        const int start = b.position() - joins;
        const int end = start + b.length() - 1;
        // At a cut the end of one paragraph and the start of the next are
        // one place; `after` takes the side of the text that follows.
        if (after && logical == end && b.next().isValid() && rtf::continuesPrevious(b.next()))
            continue;
        if (logical <= end || !b.next().isValid())
            return std::min(b.position() + std::max(0, logical - start),
                            b.position() + b.length() - 1);
    }
    return 0;
}

int RichEdit::toLogical(int document) const {
    int joins = 0;
    for (QTextBlock b = this->document()->begin(); b.isValid(); b = b.next()) {
        if (rtf::continuesPrevious(b))
            ++joins;
        if (document < b.position() + b.length())
            return document - joins;
    }
    return document - joins;
}

QMimeData* RichEdit::createMimeDataFromSelection() const {
    settle();
    const QTextCursor c = textCursor();
    bool cut = false;
    for (QTextBlock b = document()->findBlock(c.selectionStart()).next();
         !cut && b.isValid() && b.position() <= c.selectionEnd(); b = b.next())
        cut = rtf::continuesPrevious(b);
    if (!cut)
        return QTextEdit::createMimeDataFromSelection();
    // The formatted copy would break the line at each internal cut.
    auto* data = new QMimeData;
    data->setText(logicalText().mid(selStart(), selLength()));
    return data;
}

void RichEdit::keyPressEvent(QKeyEvent* e) {
    // At an internal cut the end of one paragraph and the start of the next
    // are one logical place. Stand on the side the key moves away from, so
    // that the key acts on a character and not on the invisible cut.
    QTextCursor c = textCursor();
    const QTextBlock block = c.block();
    const bool atCutStart = c.atBlockStart() && rtf::continuesPrevious(block);
    const bool atCutEnd = c.atBlockEnd() && rtf::continuesPrevious(block.next());
    const bool selecting =
        e->matches(QKeySequence::SelectPreviousChar) || e->matches(QKeySequence::SelectNextChar);
    int to = -1;
    if (e->matches(QKeySequence::MoveToPreviousChar) ||
        e->matches(QKeySequence::SelectPreviousChar))
        to = atCutStart && (selecting || !c.hasSelection()) ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::MoveToNextChar) || e->matches(QKeySequence::SelectNextChar))
        to = atCutEnd && (selecting || !c.hasSelection()) ? block.next().position() : -1;
    else if (e->key() == Qt::Key_Backspace && !(e->modifiers() & ~Qt::ShiftModifier))
        to = atCutStart && !c.hasSelection() ? block.position() - 1 : -1;
    else if (e->matches(QKeySequence::Delete))
        to = atCutEnd && !c.hasSelection() ? block.next().position() : -1;
    if (to >= 0) {
        c.setPosition(to, selecting ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
        setTextCursor(c);
    }
    QTextEdit::keyPressEvent(e);
    if (e->matches(QKeySequence::InsertParagraphSeparator) && !isReadOnly())
        startOwnLine(textCursor().block());
}

// A break the user makes is a line break, also where the paragraph it split
// continued the one before: the new paragraph took that paragraph's format.
// Part of the user's edit for undo.
void RichEdit::startOwnLine(const QTextBlock& block) {
    if (!rtf::continuesPrevious(block))
        return;
    QTextCursor c(block);
    c.joinPreviousEditBlock();
    c.setBlockFormat(lineFormat(block.blockFormat(), false));
    c.endEditBlock();
}

QTextDocument* RichEdit::document() const {
    settle();
    return QTextEdit::document();
}

QString RichEdit::toPlainText() const {
    settle();
    return QTextEdit::toPlainText();
}

QTextCursor RichEdit::textCursor() const {
    settle();
    return QTextEdit::textCursor();
}

void RichEdit::setTextCursor(const QTextCursor& cursor) {
    settle();
    QTextEdit::setTextCursor(cursor);
}

void RichEdit::moveCursor(QTextCursor::MoveOperation operation, QTextCursor::MoveMode mode) {
    settle();
    QTextEdit::moveCursor(operation, mode);
}

QRect RichEdit::cursorRect(const QTextCursor& cursor) const {
    settle();
    return QTextEdit::cursorRect(cursor);
}

QRect RichEdit::cursorRect() const {
    settle();
    return QTextEdit::cursorRect();
}

void RichEdit::clear() {
    m_appends.clear();
    m_appendedCharacters = 0;
    m_pendingLead = -1;
    ++m_changes;
    QTextEdit::clear();
    m_richContent = false; // nothing is left of it
    followContent();
}

void RichEdit::selectAll() {
    settle();
    QTextEdit::selectAll();
}

void RichEdit::copy() {
    settle();
    QTextEdit::copy();
}

void RichEdit::cut() {
    settle();
    QTextEdit::cut();
}

void RichEdit::paste() {
    settle();
    QTextEdit::paste();
}

void RichEdit::undo() {
    settle();
    QTextEdit::undo();
}

void RichEdit::redo() {
    settle();
    QTextEdit::redo();
}

int RichEdit::selStart() const {
    return toLogical(textCursor().selectionStart());
}

int RichEdit::selLength() const {
    return toLogical(textCursor().selectionEnd()) - selStart();
}

void RichEdit::setSelection(int start, int length) {
    QTextCursor c(document());
    c.setPosition(toDocument(start, length > 0));
    c.setPosition(toDocument(start + length, length < 0), QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
}

int RichEdit::findText(const QString& what, int from) const {
    const QString s = logicalText();
    if (what.isEmpty() || from < 0 || from > s.size())
        return -1;
    return static_cast<int>(s.indexOf(what, from, Qt::CaseSensitive));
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
