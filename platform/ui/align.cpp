/*
 * Lays out each parent's aligned children by stacking them against the edges of the parent's
 * contents rectangle. setAlign stores a child's side and a process-wide creation order as widget
 * properties, then finds or creates the parent's single Aligner and has it watch the child. The
 * Aligner filters the parent's and the watched children's events. A parent resize or child
 * removal, a child shown or hidden, or a change in a side child's own dimension starts realign.
 * realign sorts the visible aligned children and shares out the rectangle among them, then lays
 * out each placed child's own aligned children.
 */
#include "ui/align.h"

#include "ui/statusbar.h"

#include <QEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace platform::ui {

namespace {

const char* const kAlignProperty = "platformAlign";
const char* const kOrderProperty = "platformAlignOrder";

// Lays out the aligned children of one parent. It lives as the parent's
// child and watches the parent's size and the aligned children's sizes and
// visibility.
class Aligner : public QObject {
public:
    explicit Aligner(QWidget* parent) : QObject(parent), m_parent(parent) {
        setObjectName(QStringLiteral("platformAligner"));
        parent->installEventFilter(this);
    }

    void watch(QWidget* child) {
        if (!m_watched.contains(child)) {
            m_watched.append(child);
            child->installEventFilter(this);
        }
    }

    void realign();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* m_parent;
    // Guarded pointers, so a deleted child leaves a null entry here instead of a dangling one.
    QList<QPointer<QWidget>> m_watched;
    // Set while realign moves children, so the resize events its own setGeometry calls raise do
    // not start a nested pass.
    bool m_busy = false;
};

// Null when setAlign has never been called for a child of this parent.
Aligner* alignerOf(const QWidget* parent) {
    for (QObject* o : parent->children())
        if (auto* a = dynamic_cast<Aligner*>(o))
            return a;
    return nullptr;
}

// Sort rank of a side; None ranks last, though realign drops None children before sorting.
int groupOf(Align a) {
    switch (a) {
    case Align::Top:
        return 0;
    case Align::Bottom:
        return 1;
    case Align::Left:
        return 2;
    case Align::Right:
        return 3;
    case Align::Client:
        return 4;
    case Align::None:
        break;
    }
    return 5;
}

bool Aligner::eventFilter(QObject* o, QEvent* e) {
    if (m_busy)
        return false;
    if (o == m_parent) {
        if (e->type() == QEvent::Resize || e->type() == QEvent::ChildRemoved)
            realign();
        return false;
    }
    auto* child = qobject_cast<QWidget*>(o);
    // A child now under another parent is no longer laid out here, so its events are ignored.
    if (!child || child->parentWidget() != m_parent)
        return false;
    switch (e->type()) {
    case QEvent::ShowToParent:
    case QEvent::HideToParent:
        realign();
        break;
    case QEvent::Resize: {
        // Only the own dimension of a side-aligned control moves the others.
        const auto* r = static_cast<QResizeEvent*>(e);
        const Align a = alignOf(child);
        // A Top child going from 20 to 30 pixels high realigns; a change of its width alone, which
        // realign itself sets, does not.
        const bool vertical = a == Align::Top || a == Align::Bottom;
        const bool horizontal = a == Align::Left || a == Align::Right;
        if ((vertical && r->size().height() != r->oldSize().height()) ||
            (horizontal && r->size().width() != r->oldSize().width()))
            realign();
        break;
    }
    default:
        break;
    }
    return false;
}

void Aligner::realign() {
    if (m_busy)
        return;
    m_busy = true;
    struct Item {
        QWidget* w;
        Align a;
        int group;
        int statusFirst;
        qlonglong order;
    };
    std::vector<Item> items;
    for (QObject* o : m_parent->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow())
            continue;
        const Align a = alignOf(w);
        if (a == Align::None || !w->isVisibleTo(m_parent))
            continue;
        const bool status = a == Align::Bottom && qobject_cast<StatusBar*>(w);
        items.push_back(
            {w, a, groupOf(a), status ? 0 : 1, w->property(kOrderProperty).toLongLong()});
    }
    // A Bottom status bar (rank 0) sorts before other Bottom children (rank 1), so it takes the
    // bottom edge first and they stack above it; the stable sort keeps children() order where all
    // keys tie.
    std::stable_sort(items.begin(), items.end(), [](const Item& x, const Item& y) {
        if (x.group != y.group)
            return x.group < y.group;
        if (x.statusFirst != y.statusFirst)
            return x.statusFirst < y.statusFirst;
        return x.order < y.order;
    });
    QRect r = m_parent->contentsRect();
    // right and bottom are one past the last pixel of the room.
    int left = r.left(), top = r.top(), right = r.left() + r.width(), bottom = r.top() + r.height();
    std::vector<QWidget*> laidOut;
    for (const Item& it : items) {
        // Clamped so a side child never gets a negative size once earlier ones used up the room.
        const int width = std::max(0, right - left);
        const int height = std::max(0, bottom - top);
        QRect g;
        switch (it.a) {
        case Align::Top: {
            // In a 100-pixel-high room, a 30-high Top child gets rows 0 to 29 and top moves to 30;
            // a following 90-high Top child then gets only 70.
            const int h = std::min(it.w->height(), height);
            g = QRect(left, top, width, h);
            top += h;
            break;
        }
        case Align::Bottom: {
            const int h = std::min(it.w->height(), height);
            g = QRect(left, bottom - h, width, h);
            bottom -= h;
            break;
        }
        case Align::Left: {
            const int w = std::min(it.w->width(), width);
            g = QRect(left, top, w, height);
            left += w;
            break;
        }
        case Align::Right: {
            const int w = std::min(it.w->width(), width);
            g = QRect(right - w, top, w, height);
            right -= w;
            break;
        }
        // Client does not shrink the room, so two Client children would both get the same
        // remainder.
        case Align::Client:
            g = QRect(left, top, width, height);
            break;
        case Align::None:
            continue;
        }
        if (it.w->geometry() != g)
            it.w->setGeometry(g);
        laidOut.push_back(it.w);
    }
    m_busy = false;
    // A hidden window's children get their resize events only when it shows:
    // lay out the next level now, so geometry is right before that.
    for (QWidget* w : laidOut)
        if (Aligner* inner = alignerOf(w))
            inner->realign();
}

} // namespace

void setAlign(QWidget* w, Align align) {
    // Only the first call gives a child its order, so aligning it to another side later keeps its
    // place in the sequence.
    static qlonglong nextOrder = 0;
    if (!w->property(kOrderProperty).isValid())
        w->setProperty(kOrderProperty, ++nextOrder);
    w->setProperty(kAlignProperty, static_cast<int>(align));
    QWidget* parent = w->parentWidget();
    // A window or a parentless widget keeps the property but has no aligner.
    if (!parent || w->isWindow())
        return;
    Aligner* aligner = alignerOf(parent);
    if (!aligner)
        aligner = new Aligner(parent);
    aligner->watch(w);
    aligner->realign();
}

Align alignOf(const QWidget* w) {
    const QVariant v = w->property(kAlignProperty);
    return v.isValid() ? static_cast<Align>(v.toInt()) : Align::None;
}

void realign(QWidget* parent) {
    if (Aligner* aligner = alignerOf(parent))
        aligner->realign();
    // findChildren walks all descendants, so a nested level may be laid out more than once.
    for (QWidget* inner : parent->findChildren<QWidget*>())
        if (Aligner* aligner = alignerOf(inner))
            aligner->realign();
}

} // namespace platform::ui
