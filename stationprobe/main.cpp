// stationprobe: reads or writes one parameter of a numbered station.
#include "stationprobe/comtest.h"
#include "stationprobe/icon.h"
#include "ui/errorbox.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(stationprobe::programIcon());
    try {
        stationprobe::TCFORM CFORM;
        CFORM.show();
        app.exec();
    } catch (const platform::Exception& e) {
        platform::ui::showErrorBox(e);
    }
    return 0;
}
