// rtucheck: Modbus RTU master test dialog.
#include "rtucheck/testerapp.h"

#include <QApplication>

#include <clocale>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt takes the desktop's locale for the C library; the number formats of
    // the texts ("%6.3f") keep the point as the decimal separator.
    std::setlocale(LC_NUMERIC, "C");
    return rtucheck::runApplication(rtucheck::theApp);
}
