// ProgramMain: the main window (which reads the settings file), the hidden
// about window, then the title, then the message loop.
#include "chanpatrol/form_about.h"
#include "chanpatrol/form_main.h"

#include "ui/application.h"
#include "ui/portprompt.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    platform::ui::installPortPrompt();
    chanpatrol::Tmainform mainform;
    chanpatrol::Tabout about;
    mainform.setAboutBox(&about);
    platform::ui::setApplicationTitle(platform::ansi("Velmor仪器多路巡检"));
    mainform.show();
    return app.exec();
}
