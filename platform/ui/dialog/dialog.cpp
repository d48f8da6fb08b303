#include "dialog.h"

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

} // namespace

void setHelpHandler(HelpHandler handler) {
    helpHandler() = std::move(handler);
}

Dialog::Dialog(int templateId, QWidget* parent)
    : QDialog(parent), m_templateId(templateId), m_systemMenu(new QMenu(this)) {
    m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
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
    connect(action, &QAction::triggered, this, [this, command] { onSysCommand(command, 0); });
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
