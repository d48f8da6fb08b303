/*
 * Builds the about dialog in code. It sets the dialog's font and template size, then places the
 * icon, the version text, the notice and the OK button in dialog-template units. The OK button
 * carries the IDOK control id and is the default button, and a click on it calls onOK.
 * doDataExchange has nothing to exchange.
 */
#include "aboutdlg.h"

#include "pictures.h"

#include "ui/application.h"

#include <QLabel>
#include <QPushButton>

namespace rtucheck {

CAboutDlg::CAboutDlg(QWidget* owner) : platform::ui::Dialog(IDD_ABOUTBOX, owner) {
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(platform::toQString(platform::ansi("關於 rtucheck")));
    setDialogFont(platform::ui::framesFont(platform::ansi("新細明體"), 12));
    setTemplateSize(235, 55);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(programIcon().pixmap(32, 32));
    placeControl(icon, 11, 17, 20, 20);
    // placeControl gives a 20 x 20 template area. Resizing afterwards gives the label the 32-pixel
    // size of its pixmap.
    icon->resize(32, 32); // an icon control takes its icon's size

    auto* version = new QLabel(QStringLiteral("rtucheck Version 1.0"), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    // The version label shows plain text, while the notice label keeps QLabel's automatic text
    // format.
    version->setTextFormat(Qt::PlainText);
    placeControl(version, 40, 10, 119, 8);

    auto* notice = new QLabel(platform::toQString(platform::ansi("Modbus RTU 通訊測試工具")), this);
    notice->setObjectName(QStringLiteral("aboutNotice"));
    placeControl(notice, 40, 25, 119, 8);

    auto* ok = new QPushButton(platform::toQString(platform::ansi("確定")), this);
    ok->setObjectName(QStringLiteral("aboutOk"));
    ok->setProperty("controlId", platform::ui::IDOK);
    ok->setDefault(true);
    ok->setAutoDefault(true);
    placeControl(ok, 178, 7, 50, 14);
    notify(ok, &QPushButton::clicked, [this] { onOK(); });
}

CAboutDlg::~CAboutDlg() = default;

void CAboutDlg::doDataExchange(platform::ui::DataExchange&) {}

} // namespace rtucheck
