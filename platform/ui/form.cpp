#include "ui/form.h"

#include "ui/align.h"
#include "ui/errorbox.h"
#include "ui/frameextents.h"
#include "ui/windowdisabler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>

namespace platform::ui {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window), m_noteNormal(new QTimer(this)) {
    m_noteNormal->setSingleShot(true);
    m_noteNormal->setInterval(200);
    connect(m_noteNormal, &QTimer::timeout, this, [this] { noteNormalOuter(); });
}

Form::~Form() {
    if (m_modalLoop)
        m_modalLoop->exit();
}

void Form::setCaption(const AnsiString& c) {
    m_caption = c;
    setWindowTitle(toQString(c));
}

void Form::setClientSize(int w, int h) {
    resize(w, h);
    // A hidden window hears of its new size only when shown: lay out now.
    realign(this);
    notifyResize();
}

namespace {

// Sizes and places beyond these are no window's: keeping stored values
// within them keeps every sum below in range.
constexpr int kMaxExtent = QWIDGETSIZE_MAX;

bool offscreen() {
    return QGuiApplication::platformName() == QLatin1String("offscreen");
}

} // namespace

QMargins Form::frameMargins() const {
    // The offscreen platform draws no frame (what it reports is made up).
    if (offscreen())
        return {};
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins m(inner.left() - outer.left(), inner.top() - outer.top(),
                     outer.right() - inner.right(), outer.bottom() - inner.bottom());
    // Until Qt has heard of the frame, what the manager told us holds.
    return m.isNull() ? m_toldFrame : m;
}

bool Form::inNormalState() const {
    return !(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

QRect Form::boundedOuter(int left, int top, int width, int height) {
    return QRect(std::clamp(left, -kMaxExtent, kMaxExtent),
                 std::clamp(top, -kMaxExtent, kMaxExtent), std::clamp(width, 0, kMaxExtent),
                 std::clamp(height, 0, kMaxExtent));
}

void Form::setOuterBounds(int left, int top, int width, int height) {
    const QRect outer = boundedOuter(left, top, width, height);
    // Before the frame is known, keep the outer rectangle asked for and apply
    // it again once it is, so a stored size does not grow by the frame at
    // every run.
    const bool frameKnown = offscreen() || !frameMargins().isNull();
    m_pendingOuter = frameKnown ? QRect() : outer;
    if (inNormalState() || !isVisible())
        m_normalOuter = outer;
    const QMargins m = frameMargins();
    setGeometry(outer.left() + m.left(), outer.top() + m.top(),
                std::max(0, outer.width() - m.left() - m.right()),
                std::max(0, outer.height() - m.top() - m.bottom()));
    realign(this);
    notifyResize();
}

QRect Form::outerBounds() const {
    return geometry().marginsAdded(frameMargins());
}

void Form::setOuterLeft(int left) {
    const QRect o = outerBounds();
    setOuterBounds(left, o.top(), o.width(), o.height());
}

void Form::setOuterTop(int top) {
    const QRect o = outerBounds();
    setOuterBounds(o.left(), top, o.width(), o.height());
}

void Form::setOuterWidth(int width) {
    const QRect o = outerBounds();
    setOuterBounds(o.left(), o.top(), width, o.height());
}

void Form::setOuterHeight(int height) {
    const QRect o = outerBounds();
    setOuterBounds(o.left(), o.top(), o.width(), height);
}

QRect Form::normalOuterBounds() const {
    if (inNormalState() && isVisible())
        return outerBounds();
    return m_normalOuter.isValid() ? m_normalOuter : outerBounds();
}

void Form::createForm() {
    guard([this] { onCreate(); });
    m_created = true;
    realign(this);
    notifyResize();
}

void Form::notifyResize() {
    if (!m_created || size() == m_notifiedSize)
        return;
    m_notifiedSize = size();
    guard([this] { onResize(); });
}

void Form::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    applyPendingOuter();
    if (isVisible())
        m_noteNormal->start();
    notifyResize();
}

void Form::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    applyPendingOuter();
    if (isVisible())
        m_noteNormal->start();
}

// Without an answer before the first show, the window manager tells the
// frame some time after the window shows.
void Form::applyPendingOuter() {
    if (!m_pendingOuter.isValid() || !isVisible() || frameMargins().isNull())
        return;
    const QRect o = m_pendingOuter;
    m_pendingOuter = QRect();
    // Setting a maximized window's rectangle would restore it.
    if (inNormalState())
        setOuterBounds(o.left(), o.top(), o.width(), o.height());
}

// Before the first show, while the window is not yet mapped: the frame it
// will get, so the client rectangle can be set to give the outer one.
void Form::askFrameBeforeShow() {
    if (m_frameAsked)
        return;
    m_frameAsked = true;
    m_toldFrame = frameToldBeforeMap(*this);
    if (m_toldFrame.isNull() || !m_pendingOuter.isValid())
        return;
    const QRect o = m_pendingOuter;
    const Qt::WindowStates state = windowState();
    setOuterBounds(o.left(), o.top(), o.width(), o.height());
    if (windowState() != state)
        setWindowState(state);
}

void Form::keepOnScreen() {
    m_keepOnScreen = true;
    if (isVisible())
        moveOntoScreen();
}

void Form::moveOntoScreen() {
    m_keepOnScreen = false;
    QRect r = outerBounds();
    const QScreen* screen = QGuiApplication::primaryScreen();
    qint64 best = 0;
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect common = s->availableGeometry().intersected(r);
        if (qint64(common.width()) * common.height() > best) {
            best = qint64(common.width()) * common.height();
            screen = s;
        }
    }
    if (!screen || screen->availableGeometry().contains(r))
        return;
    const QRect area = screen->availableGeometry();
    r.setSize(r.size().boundedTo(area.size()));
    r.moveLeft(std::clamp(r.left(), area.left(), area.left() + area.width() - r.width()));
    r.moveTop(std::clamp(r.top(), area.top(), area.top() + area.height() - r.height()));
    setOuterBounds(r.left(), r.top(), r.width(), r.height());
}

// The normal rectangle is noted a moment after a move or resize, once a
// maximize that came with it has been heard of too.
void Form::noteNormalOuter() {
    if (isVisible() && inNormalState())
        m_normalOuter = outerBounds();
}

void Form::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::WindowStateChange && m_noteNormal && !inNormalState())
        m_noteNormal->stop();
}

void Form::setVisible(bool visible) {
    if (visible && !isVisible()) {
        guard([this] { onShow(); });
        realign(this);
        if (m_keepOnScreen)
            moveOntoScreen();
        // Once, before the first show: may wait up to 500 ms on the GUI
        // thread for the window manager's answer.
        askFrameBeforeShow();
    }
    QWidget::setVisible(visible);
    if (visible)
        applyPendingOuter();
    if (!visible && m_modalLoop)
        m_modalLoop->exit();
}

void Form::closeEvent(QCloseEvent* e) {
    CloseAction action = CloseAction::Hide;
    bool failed = false;
    guard([&] {
        try {
            onClose(action);
        } catch (...) {
            failed = true;
            throw;
        }
    });
    if (failed || action == CloseAction::None) {
        e->ignore();
        return;
    }
    switch (action) {
    case CloseAction::Minimize:
        e->ignore();
        showMinimized();
        break;
    case CloseAction::Free:
        e->accept();
        deleteLater();
        break;
    default:
        e->accept();
        break;
    }
}

void Form::showModal() {
    if (m_modalLoop)
        return;
    // Every other window that takes input now is disabled, as under a
    // modal window, until it closes.
    WindowDisabler disabled;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible())
            disabled.disable(w);
    if (!isEnabled()) // disabled with its owner
        setEnabled(true);
    QPointer<Form> self(this);
    QEventLoop loop;
    m_modalLoop = &loop;
    show();
    raise();
    activateWindow();
    if (isVisible())
        loop.exec();
    if (self)
        m_modalLoop = nullptr;
}

} // namespace platform::ui
