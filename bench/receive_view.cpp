// Appends to the receive view's running line, as the monitor does with every
// received batch in its default mode, and prints the rate.
#include "richedit/richedit.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::RichEdit view;
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(225, 341);
    view.show();
    const int appends = argc > 1 ? std::atoi(argv[1]) : 20000;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < appends; ++i)
        view.appendToLastLine("7E ");
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("%d three-character appends to one line: %.3f s, %.0f appends/second\n", appends,
                seconds, appends / seconds);
    return view.lineCount() == 1 ? 0 : 1;
}
