// What being woken per receive event costs before any window does anything
// with the bytes: the same small feed as bench_receive_window (16-byte
// writes 1 ms apart through a pseudo-terminal), read by a Qt window that
// only reads (a socket notifier on the line, a label on screen, the same
// event loop as the tools) and by a plain poll-and-read loop. Prints
// CPU-seconds per MB received for each, the writer's own CPU left out. On a
// shared or virtual machine the wake itself can cost more than all the
// tools' handling of an event; this is the floor their figures stand on.
// Then the same Qt window showing the count in its label at the screen's
// pace (a repaint per 16 ms at most, as the tools' counters repaint), and
// what one such repaint costs done back to back and 1 ms and 16 ms apart:
// on such a machine a repaint after the loop slept costs many times what it
// costs warm, and the tools repaint 60 times a second under a feed.
//
//   bench_wake_floor [MB]     (default 1)
#include "procstat.h"
#include "pty/ptypair.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QSocketNotifier>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Counts the paints a widget gets, so that a figure per repaint is one.
class Paints : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        count += e->type() == QEvent::Paint;
        return false;
    }
};

// Feeds `total` bytes in 16-byte writes 1 ms apart while `read` drains the
// line; returns the reader's CPU-seconds per MB.
double measure(serialtest::PtyPair& pty, std::uint64_t total, const std::function<void()>& read) {
    double writerCpu = 0;
    const double cpu0 = bench::ownCpuSeconds();
    std::thread writer([&] {
        const std::vector<std::uint8_t> chunk(16, 0x5A);
        auto next = std::chrono::steady_clock::now();
        for (std::uint64_t sent = 0; sent < total; sent += chunk.size()) {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
            pty.writeAll(chunk.data(), chunk.size());
        }
        writerCpu = bench::threadCpuSeconds();
    });
    read();
    writer.join();
    return (bench::ownCpuSeconds() - cpu0 - writerCpu) / (double(total) / (1024 * 1024));
}

} // namespace

int main(int argc, char** argv) {
    const double mb = argc > 1 ? std::atof(argv[1]) : 1.0;
    const std::uint64_t total = (std::uint64_t(mb * 1024 * 1024) + 15) / 16 * 16; // whole writes
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    serialtest::PtyPair pty;
    // The far end of the line as a tool opens it: raw, not blocking.
    const int fd = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        std::perror("open");
        return 1;
    }
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    std::vector<char> buffer(65536);

    QLabel label("reading");
    label.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);
    std::uint64_t got = 0;
    const double qt = measure(pty, total, [&] {
        QSocketNotifier notifier(fd, QSocketNotifier::Read);
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0)
                got += std::uint64_t(n);
            if (got >= total)
                app.quit();
        });
        app.exec();
    });
    std::printf("Qt window that only reads: %.3f CPU-s/MB, received %llu of %llu bytes\n", qt,
                static_cast<unsigned long long>(got), static_cast<unsigned long long>(total));

    got = 0;
    // Quitting closed the window: it is shown again, and the loop is left
    // with it open.
    label.show();
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);
    Paints paints;
    label.installEventFilter(&paints);
    const double painting = measure(pty, total, [&] {
        QSocketNotifier notifier(fd, QSocketNotifier::Read);
        QElapsedTimer sincePaint;
        sincePaint.start();
        QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0)
                got += std::uint64_t(n);
            if (sincePaint.elapsed() >= 16) {
                sincePaint.start();
                label.setText(QString::number(got)); // painted before the loop sleeps
            }
            if (got >= total)
                app.exit(0);
        });
        app.exec();
    });
    std::printf("and showing the count every 16 ms: %.3f CPU-s/MB, received %llu of %llu bytes, "
                "%d paints\n",
                painting, static_cast<unsigned long long>(got),
                static_cast<unsigned long long>(total), paints.count);
    for (const int apartUs : {0, 1000, 16000}) {
        const int n = apartUs ? 300 : 3000;
        paints.count = 0;
        const double cpu0 = bench::threadCpuSeconds();
        for (int i = 0; i < n; ++i) {
            label.setText(QString::number(i));
            app.processEvents(); // the repaint, as the loop makes it
            if (apartUs)
                std::this_thread::sleep_for(std::chrono::microseconds(apartUs));
        }
        std::printf("  one repaint of the label, %5d us apart: %.1f us CPU (%d paints)\n", apartUs,
                    (bench::threadCpuSeconds() - cpu0) / n * 1e6, paints.count);
    }

    got = 0;
    const double plain = measure(pty, total, [&] {
        while (got < total) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0)
                break;
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            if (n > 0)
                got += std::uint64_t(n);
        }
    });
    std::printf("plain poll-and-read loop:  %.3f CPU-s/MB, received %llu of %llu bytes\n", plain,
                static_cast<unsigned long long>(got), static_cast<unsigned long long>(total));
    ::close(fd);
    return 0;
}
