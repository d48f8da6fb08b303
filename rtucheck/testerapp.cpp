#include "testerapp.h"

#include "testerdlg.h"

#include "text/ansi.h"
#include "ui/application.h"
#include "ui/messagebox.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace rtucheck {

CTesterApp theApp;

CTesterApp::CTesterApp() = default;
CTesterApp::~CTesterApp() = default;

bool CTesterApp::InitInstance() {
    CTesterDlg dlg;
    m_pMainWnd = &dlg;
    dlg.doModal();
    m_pMainWnd = nullptr;
    return false;
}

void CTesterApp::OnHelp(platform::ui::Dialog& dialog) {
    // This system has no viewer for the program's help file (its path with
    // ".HLP"), and none is delivered: starting the viewer always fails.
    platform::ui::messageBox(&dialog, platform::ansi("說明開啟失敗."),
                             platform::ui::applicationTitle(), platform::ui::MessageIcon::Warning);
}

int runApplication(CTesterApp& app) {
    platform::setDefaultCodePage(platform::CodePage::Cp950);
    // With no name of its own the application is named after its program file.
    platform::ui::setApplicationTitle(platform::fromQString(
        QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()));
    platform::ui::setHelpHandler([&app](platform::ui::Dialog& dialog) { app.OnHelp(dialog); });
    app.InitInstance();
    platform::ui::setHelpHandler({});
    return 0;
}

} // namespace rtucheck
