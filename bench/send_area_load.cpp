// Loads generated files into a send area shown offscreen, as "打开文件" does,
// and prints for each shape and size how long the load takes, until the box
// is painted, and until the whole text is laid out and its end is shown.
// Every shape is loaded at a base size and at four times it: the time should
// grow by about four too.
//
//   bench_send_area_load [base size in KB, default 2560] [runs, default 2]
//                        [only the shapes whose name holds this text]
//
// Each figure is the best of its runs, as other work on the machine only
// ever makes a run slower. The ratio compares the processor time of the whole
// load, which other work on a shared machine disturbs less than the clock.
#include "richedit/richedit.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>

namespace {

const char kHeader[] = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
                       "SimSun;}}\r\n\\pard\\f0\\fs18 ";

QByteArray repeatTo(qsizetype size, const std::function<QByteArray(int)>& piece) {
    QByteArray out;
    out.reserve(size + 64);
    for (int i = 0; out.size() < size; ++i)
        out += piece(i);
    return out;
}

QByteArray hexDigits(qsizetype size) {
    return repeatTo(size, [](int) { return QByteArray("0123456789ABCDEF"); });
}

struct Shape {
    const char* name;
    std::function<QByteArray(qsizetype)> make;
};

const Shape kShapes[] = {
    {"plain, one line of packed hex digits", hexDigits},
    {"plain, one line of hex bytes with blanks",
     [](qsizetype size) { return repeatTo(size, [](int) { return QByteArray("7E "); }); }},
    {"plain, many short lines",
     [](qsizetype size) {
         return repeatTo(size, [](int) { return QByteArray("01 03 00 00 00 01 84 0A\r\n"); });
     }},
    {"RTF, one line of packed hex digits",
     [](qsizetype size) { return kHeader + hexDigits(size) + "\r\n}\r\n"; }},
    {"RTF, one paragraph of many format runs",
     [](qsizetype size) {
         return kHeader +
                repeatTo(size, [](int) { return QByteArray("\\b 7E\\b0 7E\\i 7E\\i0 7E"); }) +
                "\r\n}\r\n";
     }},
    {"RTF, many fonts, each used",
     [](qsizetype size) {
         // One font table entry and one use per 40 bytes or so.
         const int fonts = static_cast<int>(size / 40);
         QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl";
         for (int i = 0; i < fonts; ++i)
             out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset134 Font" +
                    QByteArray::number(i % 8) + ";}";
         out += "}\r\n\\pard";
         for (int i = 0; i < fonts; ++i)
             out += "\\f" + QByteArray::number(i) + " AB" + (i % 16 == 15 ? "\\par\r\n" : "");
         return out + "\r\n}\r\n";
     }},
};

struct Times {
    double load, shown, whole, cpu;
};

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

Times measure(const QString& path) {
    platform::RichEdit view;
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view.resize(423, 88); // the send area of the monitor's window
    view.show();
    QApplication::processEvents();
    QElapsedTimer clock;
    clock.start();
    const double cpu = cpuSeconds();
    view.loadFromFile(path);
    Times t{};
    t.load = clock.nsecsElapsed() / 1e9;
    QApplication::processEvents();
    view.grab(); // paints the box
    t.shown = clock.nsecsElapsed() / 1e9;
    QTextDocument* doc = view.document();
    doc->documentLayout()->blockBoundingRect(doc->lastBlock()); // lays out all
    view.moveCursor(QTextCursor::End);
    QApplication::processEvents();
    view.grab();
    t.whole = clock.nsecsElapsed() / 1e9;
    t.cpu = cpuSeconds() - cpu;
    return t;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qsizetype base = (argc > 1 ? std::atoll(argv[1]) : 2560) * 1024;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const char* only = argc > 3 ? argv[3] : "";
    QTemporaryDir dir;
    {
        // The first load in a process also sets up the fonts.
        QFile file(dir.filePath("warm.txt"));
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write("01 03 00 00 00 01 84 0A");
        file.close();
        measure(file.fileName());
    }
    std::printf("%-42s %9s %8s %8s %8s %8s %7s\n", "shape", "size", "load s", "shown s", "whole s",
                "cpu s", "4x/1x");
    for (const Shape& shape : kShapes) {
        if (!std::strstr(shape.name, only))
            continue;
        double first = 0;
        for (const qsizetype size : {base, 4 * base}) {
            const QString path = dir.filePath("in.txt");
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                return 1;
            const QByteArray content = shape.make(size);
            file.write(content);
            file.close();
            Times t = measure(path);
            for (int run = 1; run < runs; ++run) {
                const Times again = measure(path);
                t = {std::min(t.load, again.load), std::min(t.shown, again.shown),
                     std::min(t.whole, again.whole), std::min(t.cpu, again.cpu)};
            }
            std::printf("%-42s %7.2fMB %8.3f %8.3f %8.3f %8.3f", shape.name,
                        content.size() / 1048576.0, t.load, t.shown, t.whole, t.cpu);
            if (first > 0)
                std::printf(" %7.2f", t.cpu / first);
            std::printf("\n");
            std::fflush(stdout);
            first = t.cpu;
        }
    }
    return 0;
}
