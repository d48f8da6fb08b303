/*
 * Builds the port-selection dialog and installs it as the prompt ComPort calls. The list comes
 * from availablePorts(). Making a row current copies its name into the edit, and the edit's
 * trimmed text is what OK returns. OK is enabled only while the edit holds non-blank text. Cancel,
 * closing or blank text give no port.
 */
#include "ui/portprompt.h"

#include "comm/comport.h"
#include "comm/portnames.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace platform::ui {

namespace {

std::optional<std::string> askForPort() {
    // Over the active window, unless a box has disabled it (a disabled
    // parent would disable the dialog too).
    QWidget* over = QApplication::activeWindow();
    QDialog dialog(over && over->isEnabled() ? over : nullptr);
    dialog.setObjectName(QStringLiteral("PortPrompt"));
    dialog.setAttribute(Qt::WA_QuitOnClose, false); // asked before any window shows
    dialog.setWindowTitle(QString::fromUtf8("选择串口"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QString::fromUtf8("串口:"), &dialog));
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("PortList"));
    layout->addWidget(list);
    auto* edit = new QLineEdit(&dialog);
    edit->setObjectName(QStringLiteral("PortEdit"));
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->setObjectName(QStringLiteral("PortButtons"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("PortOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("PortCancel"));
    layout->addWidget(buttons);

    for (const PortChoice& p : availablePorts()) {
        const QString name = QString::fromStdString(p.name);
        const QString device = QString::fromStdString(p.device);
        // A row shows the name alone when it equals the device, else the name, two spaces and the
        // device.
        auto* item = new QListWidgetItem(name == device ? name : name + "  " + device, list);
        // A mapped COMn opens by its name, so COMn_DEVICE still decides.
        item->setData(Qt::UserRole, name);
    }
    // A null item, as when the current row goes away, leaves the edit as it is.
    QObject::connect(list, &QListWidget::currentItemChanged, edit, [edit](QListWidgetItem* item) {
        if (item)
            edit->setText(item->data(Qt::UserRole).toString());
    });
    // The click before a double-click has already made the row current and filled the edit.
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    auto* ok = buttons->button(QDialogButtonBox::Ok);
    auto enableOk = [ok, edit] { ok->setEnabled(!edit->text().trimmed().isEmpty()); };
    QObject::connect(edit, &QLineEdit::textChanged, ok, enableOk);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Making row 0 current fills the edit through the connection above, so OK starts enabled when
    // ports exist.
    if (list->count() > 0)
        list->setCurrentRow(0);
    // Called directly because an empty list never changes the edit's text, and OK would otherwise
    // stay enabled.
    enableOk();

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QString chosen = edit->text().trimmed();
    // A double-click accepts even when OK is disabled, so blank text is refused here as well.
    if (chosen.isEmpty())
        return std::nullopt;
    return chosen.toStdString();
}

} // namespace

void installPortPrompt() {
    // From now on ComPort calls askForPort whenever it needs a port chosen.
    ComPort::setPortPrompt(&askForPort);
}

} // namespace platform::ui
