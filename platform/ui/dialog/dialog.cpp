#include "dialog.h"

#include "gui/accessiblefactory.h"

#include <QAccessibleWidget>
#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QMenu>
#include <QShortcut>
#include <QWindow>

namespace platform::ui {

namespace {

HelpHandler& helpHandler() {
    static HelpHandler handler;
    return handler;
}

struct StandardItem {
    unsigned command;
    const char* text;
};

// The usual commands of a dialog's system menu, in the system's order.
const StandardItem kStandardItems[] = {
    {SysCommand::Restore, "還原(&R)"},       {SysCommand::Move, "移動(&M)"},
    {SysCommand::Size, "大小(&S)"},          {SysCommand::Minimize, "最小化(&N)"},
    {SysCommand::Maximize, "最大化(&X)"},    {0, nullptr},
    {SysCommand::Close, "關閉(&C)\tAlt+F4"},
};

// Qt lists no popup window among the accessible children of a window or of
// the application, so the stand-in system menu would reach the
// accessibility bus only through its events. While open it is the dialog's
// last child, as a menu of a menu bar hangs below its item, so that a screen
// reader or a test driver finds its commands in the dialog.
class DialogAccessible : public QAccessibleWidget {
public:
    explicit DialogAccessible(Dialog* dialog) : QAccessibleWidget(dialog, QAccessible::Dialog) {}

    int childCount() const override {
        return QAccessibleWidget::childCount() + (menuOpen() ? 1 : 0);
    }
    QAccessibleInterface* child(int index) const override {
        if (menuOpen() && index == QAccessibleWidget::childCount())
            return QAccessible::queryAccessibleInterface(menu());
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (menuOpen() && child && child->object() == menu())
            return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    QMenu* menu() const { return static_cast<Dialog*>(widget())->systemMenu(); }
    bool menuOpen() const { return menu()->isVisible(); }
};

QAccessibleInterface* dialogAccessible(Dialog* dialog) {
    return new DialogAccessible(dialog);
}

// Tells assistive tools that the dialog's children changed when its system
// menu opens or closes.
class MenuWatch : public QObject {
public:
    MenuWatch(QMenu* menu, QWidget* dialog) : QObject(menu), m_dialog(dialog) {
        menu->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* e) override {
        if ((e->type() == QEvent::Show || e->type() == QEvent::Hide) && QAccessible::isActive()) {
            QAccessibleEvent changed(m_dialog, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
        }
        return false;
    }

private:
    QWidget* m_dialog;
};

} // namespace

void setHelpHandler(HelpHandler handler) {
    helpHandler() = std::move(handler);
}

Dialog::Dialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_systemMenu(new QMenu(this)) {
    installAccessibleFactory<Dialog, dialogAccessible>();
    m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
    new MenuWatch(m_systemMenu, this);
    for (const auto& item : kStandardItems) {
        if (!item.text) {
            m_systemMenu->addSeparator();
            continue;
        }
        appendSystemMenuItem(item.command, ansi(item.text));
    }
    connect(m_systemMenu, &QMenu::aboutToShow, this, &Dialog::refreshSystemMenu);

    auto* menuKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Space), this);
    connect(menuKey, &QShortcut::activated, this, [this] { openSystemMenu(); });
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(helpKey, &QShortcut::activated, this, [this] {
        if (helpHandler())
            helpHandler()(*this);
    });
    setDialogFont(font());
}

Dialog::~Dialog() = default;

void Dialog::initDialog() {
    if (m_initialised)
        return;
    m_initialised = true;
    if (!onInitDialog())
        return;
    // The first control that takes the tab key gets the focus.
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) {
            w->setFocus(Qt::TabFocusReason);
            break;
        }
    }
}

int Dialog::doModal() {
    initDialog();
    return exec();
}

void Dialog::create() {
    initDialog();
    show();
}

void Dialog::endDialog(int result) {
    done(result);
}

bool Dialog::updateData(bool saveAndValidate) {
    const bool outer = m_exchanging;
    m_exchanging = true;
    DataExchange dx(this, saveAndValidate);
    doDataExchange(dx);
    m_exchanging = outer;
    m_failedField = dx.failedField();
    return !dx.failed();
}

void Dialog::openSystemMenu() {
    openSystemMenu(mapToGlobal(QPoint(0, 0)));
    // Opened by its key, the menu stands on its first command, as a menu
    // bar's menu opened by its key does, and a screen reader reads it out.
    for (QAction* action : m_systemMenu->actions()) {
        if (action->isVisible() && action->isEnabled() && !action->isSeparator()) {
            m_systemMenu->setActiveAction(action);
            break;
        }
    }
}

void Dialog::openSystemMenu(const QPoint& globalPos) {
    m_systemMenu->popup(globalPos);
}

void Dialog::appendSystemMenuSeparator() {
    m_systemMenu->addSeparator();
}

void Dialog::appendSystemMenuItem(unsigned command, const AnsiString& text) {
    QAction* action = m_systemMenu->addAction(toQString(text));
    action->setData(command);
    // The command runs once the call that chose it has returned: an
    // assistive tool's press of the item gets its answer at once, not when
    // a box that the command opens is closed.
    connect(
        action, &QAction::triggered, this, [this, command] { onSysCommand(command, 0); },
        Qt::QueuedConnection);
}

void Dialog::refreshSystemMenu() {
    const bool minimised = isMinimized();
    const bool maximised = isMaximized();
    // Without minimise and maximise boxes the menu holds only Move and Close.
    const bool minMax = windowFlags().testFlag(Qt::WindowMinMaxButtonsHint);
    for (QAction* action : m_systemMenu->actions()) {
        const unsigned command = action->data().toUInt();
        if (command == SysCommand::Restore || command == SysCommand::Size ||
            command == SysCommand::Minimize || command == SysCommand::Maximize)
            action->setVisible(minMax);
        switch (command) {
        case SysCommand::Restore:
            action->setEnabled(minimised || maximised);
            break;
        case SysCommand::Move:
            action->setEnabled(!minimised && !maximised);
            break;
        case SysCommand::Size: // the frame is fixed
            action->setEnabled(false);
            break;
        case SysCommand::Minimize:
            action->setEnabled(!minimised);
            break;
        case SysCommand::Maximize:
            action->setEnabled(!maximised);
            break;
        default:
            break;
        }
    }
}

void Dialog::setDialogFont(const QFont& dialogFont) {
    setFont(dialogFont);
    m_units = dialogBaseUnits(dialogFont);
}

void Dialog::setTemplateSize(int width, int height) {
    const QRect r = dialogUnitsToPixels(m_units, 0, 0, width, height);
    setFixedSize(r.size());
}

void Dialog::setTemplatePosition(int x, int y) {
    const QRect r = dialogUnitsToPixels(m_units, x, y, 0, 0);
    QPoint at = r.topLeft();
    if (QWidget* owner = parentWidget())
        at = owner->mapToGlobal(at);
    move(at);
}

void Dialog::placeControl(QWidget* control, int x, int y, int width, int height) {
    control->setGeometry(dialogUnitsToPixels(m_units, x, y, width, height));
}

void Dialog::doDataExchange(DataExchange&) {}

bool Dialog::onInitDialog() {
    updateData(false);
    return true;
}

void Dialog::onSysCommand(unsigned command, long) {
    defaultSysCommand(command);
}

void Dialog::defaultSysCommand(unsigned command) {
    switch (command & 0xFFF0) {
    case SysCommand::Close:
        onCancel();
        break;
    case SysCommand::Minimize:
        showMinimized();
        break;
    case SysCommand::Maximize:
        showMaximized();
        break;
    case SysCommand::Restore:
        showNormal();
        break;
    case SysCommand::Move:
        if (QWindow* w = windowHandle())
            w->startSystemMove();
        break;
    default:
        break;
    }
}

void Dialog::onOK() {
    if (updateData(true))
        endDialog(IDOK);
}

void Dialog::onCancel() {
    endDialog(IDCANCEL);
}

void Dialog::accept() {
    onOK();
}

void Dialog::reject() {
    onCancel();
}

void Dialog::closeEvent(QCloseEvent* event) {
    // The close box is a system command; its default handling cancels. A
    // disabled window (its box or a modal window is open) takes no commands.
    event->ignore();
    if (isEnabled())
        onSysCommand(SysCommand::Close, 0);
}

void Dialog::contextMenuEvent(QContextMenuEvent* event) {
    // Free area: the dialog itself, or the empty inside of a group box, which
    // is only a frame around its neighbours. Controls keep their own menus.
    QWidget* at = childAt(event->pos());
    if (event->reason() != QContextMenuEvent::Mouse || (at && !qobject_cast<QGroupBox*>(at))) {
        event->ignore();
        return;
    }
    openSystemMenu(event->globalPos());
}

} // namespace platform::ui
