#pragma once
// The application object: it runs the main dialog modally and the program
// ends when the dialog ends. F1 (the Help command) of every dialog comes here.

namespace platform::ui {
class Dialog;
}

namespace rtucheck {

class CTesterDlg;

class CTesterApp {
public:
    CTesterApp();
    ~CTesterApp();

    // Always false: the framework then runs no message loop of its own.
    bool InitInstance();
    // Asks the help viewer for the dialog's topic in the help file.
    void OnHelp(platform::ui::Dialog& dialog);

    CTesterDlg* m_pMainWnd = nullptr;
};

// Sets up the framework's part for the program (code page, application
// name, help command), then InitInstance; the exit code.
int runApplication(CTesterApp& app);

extern CTesterApp theApp;

} // namespace rtucheck
