// rtucheck: Modbus RTU master test dialog.
#include "testerapp.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    return rtucheck::runApplication(rtucheck::theApp);
}
