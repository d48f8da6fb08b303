#include "ui/messagebox.h"

#include "ui/application.h"
#include "ui/windowdisabler.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace platform::ui {

namespace {

MessageHandler& handlerSlot() {
    static MessageHandler handler;
    return handler;
}

QMessageBox::Icon qtIcon(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Error:
        return QMessageBox::Critical;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QString boxText(const AnsiString& bytes, CodePage cp) {
    QString text = toQString(bytes, cp);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The real box: a window of its own (so disabling the owner leaves it
// usable), centred over the owner, run in a local loop until closed.
void showRealBox(const MessageBoxRequest& r) {
    QMessageBox box;
    box.setObjectName(QStringLiteral("MessageBox"));
    // A box shown before the main window (a start-up warning) must not end
    // the program when it closes as the only window.
    box.setAttribute(Qt::WA_QuitOnClose, false);
    box.setWindowTitle(boxText(r.caption, r.codePage));
    box.setTextFormat(Qt::PlainText);
    box.setText(boxText(r.text, r.codePage));
    box.setIcon(qtIcon(r.icon));
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowModality(Qt::NonModal);
    box.adjustSize();
    QRect area;
    if (r.owner)
        area = r.owner->window()->frameGeometry();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    if (area.isValid()) {
        QRect g = box.frameGeometry();
        g.moveCenter(area.center());
        box.move(g.topLeft());
    }
    // Kept above its owner by the window manager, as an owned box stays
    // above its owner.
    if (r.owner && r.owner->window()->windowHandle()) {
        box.winId();
        if (QWindow* handle = box.windowHandle())
            handle->setTransientParent(r.owner->window()->windowHandle());
    }
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    box.show();
    box.raise();
    box.activateWindow();
    loop.exec();
}

} // namespace

void messageBox(QWidget* owner, const AnsiString& text, const AnsiString& caption,
                MessageIcon icon) {
    const MessageBoxRequest request{owner, caption, text, icon, defaultCodePage()};
    // The owner's window is disabled while its box is open; it may be gone
    // when the box closes.
    WindowDisabler disabled;
    if (owner)
        disabled.disable(owner->window());
    // Copy: a handler may replace itself while its box is open.
    const MessageHandler handler = handlerSlot();
    if (handler)
        handler(request);
    else
        showRealBox(request);
}

void showMessage(const AnsiString& text) {
    messageBox(QApplication::activeWindow(), text, applicationTitle(), MessageIcon::None);
}

void setMessageHandler(MessageHandler handler) {
    handlerSlot() = std::move(handler);
}

MessageHandler messageHandler() {
    return handlerSlot();
}

} // namespace platform::ui
