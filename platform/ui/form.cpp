#include "ui/form.h"

#include "ui/align.h"
#include "ui/errorbox.h"
#include "ui/windowdisabler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>

namespace platform::ui {

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window) {}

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

QMargins Form::frameMargins() const {
    // The offscreen platform draws no frame (what it reports is made up).
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return {};
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    return QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                    outer.right() - inner.right(), outer.bottom() - inner.bottom());
}

void Form::setOuterBounds(int left, int top, int width, int height) {
    // Before the window manager frames a window its frame is unknown: keep
    // the outer rectangle asked for and apply it again once shown, so a
    // stored size does not grow by the frame at every run.
    m_pendingOuter = isVisible() ? QRect() : QRect(left, top, width, height);
    const QMargins m = frameMargins();
    setGeometry(left + m.left(), top + m.top(), std::max(0, width - m.left() - m.right()),
                std::max(0, height - m.top() - m.bottom()));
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
    notifyResize();
}

void Form::moveEvent(QMoveEvent* e) {
    QWidget::moveEvent(e);
    applyPendingOuter();
}

// The window manager tells the frame some time after the window shows.
void Form::applyPendingOuter() {
    if (!m_pendingOuter.isValid() || !isVisible() || frameMargins().isNull())
        return;
    const QRect o = m_pendingOuter;
    m_pendingOuter = QRect();
    setOuterBounds(o.left(), o.top(), o.width(), o.height());
}

void Form::setVisible(bool visible) {
    if (visible && !isVisible()) {
        guard([this] { onShow(); });
        realign(this);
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
