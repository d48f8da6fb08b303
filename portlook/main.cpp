// ProgramMain: the title, the main window (which reads the settings file),
// the hidden about window, then the message loop.
#include "portlook/about.h"
#include "portlook/commmain.h"
#include "portlook/pictures.h"

#include "ui/application.h"
#include "ui/portprompt.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ui::setApplicationTitle(platform::ansi("TRAVO串口通信控制器"));
    platform::ui::installPortPrompt();
    QApplication::setWindowIcon(portlook::programIcon());
    portlook::TMainForm MainForm;
    portlook::TAboutBox AboutBox;
    MainForm.setAboutBox(&AboutBox);
    MainForm.show();
    return app.exec();
}
