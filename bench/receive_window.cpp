// The real receive path under a feed: the portlook (or chanpatrol) window,
// offscreen but painting into its backing store, opens COM1 on a
// pseudo-terminal whose far side a writer thread feeds. Prints the window's
// CPU-seconds per MB received (the writer's own CPU left out), how often the
// receive view painted, the delay from the line to the painted view, how
// soon a click is answered (a click made on the GUI thread at a knock posted
// from another thread every 50 ms), resident memory and the view's document
// height. The click probe's own CPU (the clicks and the probe button's
// repaints) is shown apart; BENCH_NO_PROBE=1 makes no clicks at all, as
// when a peer that gets none is measured beside it. BENCH_STOP_SHOW=1
// ticks portlook's "停止显示": every event is read, counted and decoded but
// the view takes nothing, which tells the view's share of the cost.
//
//   bench_receive_window TOOL FEED HEX LINES MB
//     TOOL   portlook | chanpatrol
//     FEED   small (16-byte writes 1 ms apart) | bulk (256-byte writes, as
//            fast as the window reads) | byte (1-byte writes, as fast) |
//            answers (36-byte patrol answers every 10 ms) | answers1 (every 1 ms)
//     HEX    1 hexadecimal receive, 0 raw text
//     LINES  1 逐行显示, 0 the running line
//     MB     megabytes to feed (answers: thousands of answers)
#include "chanpatrol/form_main.h"
#include "portlook/commmain.h"

#include "feed.h"
#include "procstat.h"
#include "pty/ptypair.h"
#include "richedit/richedit.h"
#include "ui/application.h"
#include "ui/messagebox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long rssKb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    long value = 0;
    while (status >> key) {
        if (key == "VmRSS:") {
            status >> value;
            return value;
        }
        status.ignore(1 << 12, '\n');
    }
    return 0;
}

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

using bench::feedByte;

std::vector<std::uint8_t> patrolAnswer() {
    std::vector<std::uint8_t> a{0xAC, 0x01, 32};
    for (int k = 0; k < 16; ++k) {
        a.push_back(0);
        a.push_back(static_cast<std::uint8_t>(k * 3));
    }
    std::uint8_t sum = 0;
    for (std::uint8_t b : a)
        sum = static_cast<std::uint8_t>(sum + b);
    a.push_back(sum);
    return a;
}

struct Write {
    std::uint64_t end; // bytes written after it
    std::int64_t at;   // ns
};

struct Paint {
    std::int64_t at;
    std::int64_t rx;
};

// BENCH_PAINTS=1: every widget's paints and painted area, to tell where
// painting goes.
class PaintCensus : public QObject {
public:
    struct Count {
        long paints = 0;
        double area = 0;
    };
    std::map<std::string, Count> counts;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = static_cast<QWidget*>(o);
            std::string name = w->metaObject()->className();
            if (!w->objectName().isEmpty())
                name += " " + w->objectName().toStdString();
            if (w->parentWidget())
                name += " in " + std::string(w->parentWidget()->metaObject()->className());
            Count& c = counts[name];
            ++c.paints;
            for (const QRect& r : static_cast<QPaintEvent*>(e)->region())
                c.area += double(r.width()) * r.height();
        }
        return false;
    }
};

class PaintLog : public QObject {
public:
    std::function<std::int64_t()> rx;
    std::vector<Paint> paints;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            paints.push_back({nowNs(), rx()});
        return false;
    }
};

bool writeAll(int fd, const std::uint8_t* p, std::size_t n, const std::atomic<bool>& stop) {
    while (n > 0 && !stop) {
        const ssize_t w = ::write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<std::size_t>(w);
        } else {
            pollfd f{fd, POLLOUT, 0};
            ::poll(&f, 1, 100);
        }
    }
    return n == 0;
}

// The probe button keeps count of the GUI thread's CPU it takes (its
// clicks and its repaints), which no peer pays.
class ProbeButton : public QPushButton {
public:
    using QPushButton::QPushButton;
    double cpu = 0;
    // Inside a click, whose CPU is counted whole: a press repaints the
    // button at once, inside the press.
    bool counting = false;
    bool event(QEvent* e) override {
        if (counting)
            return QPushButton::event(e);
        const double t0 = bench::threadCpuSeconds();
        const bool done = QPushButton::event(e);
        cpu += bench::threadCpuSeconds() - t0;
        return done;
    }
};

// CPU seconds of each thread of the process, by name.
void printThreads() {
    const QDir tasks("/proc/self/task");
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        std::string name;
        const double seconds = bench::statCpuSeconds("self/task/" + tid.toStdString(), &name);
        if (seconds >= 0.05)
            std::printf("    thread %-16s %.2f CPU-s\n", name.c_str(), seconds);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr,
                     "usage: %s portlook|chanpatrol small|bulk|byte|answers|answers1 "
                     "HEX LINES MB\n",
                     argv[0]);
        return 2;
    }
    const std::string tool = argv[1];
    const std::string feed = argv[2];
    const bool hex = std::atoi(argv[3]) != 0;
    const bool lines = std::atoi(argv[4]) != 0;
    const double amount = std::atof(argv[5]);
    const bool answers = feed.rfind("answers", 0) == 0;
    const bool stopShow = tool == "portlook" && qEnvironmentVariableIntValue("BENCH_STOP_SHOW");
    const std::vector<std::uint8_t> answer = patrolAnswer();
    const std::uint64_t total = answers ? std::uint64_t(amount * 1000) * answer.size()
                                        : std::uint64_t(amount * 1024 * 1024);

    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    serialtest::PtyPair pty;
    pty.mapTo(1);
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // A box (two answers in one event fail the sum test) is counted, not shown.
    int boxes = 0;
    platform::ui::setMessageHandler([&](const platform::ui::MessageBoxRequest&) { ++boxes; });

    std::unique_ptr<platform::ui::Form> window;
    std::function<std::int64_t()> rx;
    platform::RichEdit* view = nullptr;
    platform::RichEdit* values = nullptr;
    if (tool == "chanpatrol") {
        platform::ui::setApplicationTitle(platform::ansi("Velmor仪器多路巡检"));
        auto* form = new chanpatrol::Tmainform(dir.filePath("chanpatrol"));
        window.reset(form);
        form->cb_hexget->setChecked(hex || answers);
        form->cb_show->setChecked(lines);
        view = form->RichEdit_receive;
        values = form->memo_show;
        rx = [form] { return std::int64_t(form->state.RxCount); };
    } else {
        platform::ui::setApplicationTitle(platform::ansi("TRAVO串口通信控制器"));
        auto* form = new portlook::TMainForm(dir.filePath("portlook"));
        window.reset(form);
        form->CB_HexGet->setChecked(hex);
        form->CB_Show->setChecked(lines);
        form->CB_StopShow->setChecked(stopShow);
        view = form->Memo_Show;
        values = form->re_dec;
        rx = [form] { return std::int64_t(form->state.RxCount); };
    }
    window->show();
    // BENCH_NO_STATUS_PAINT=1: the status bar not repainted, to tell its
    // share (its panels coalesce their own repaints elsewhere).
    if (qEnvironmentVariableIntValue("BENCH_NO_STATUS_PAINT"))
        for (QWidget* w : window->findChildren<QWidget*>())
            if (QByteArray(w->metaObject()->className()).contains("StatusBar"))
                w->setUpdatesEnabled(false);
    ProbeButton probe("probe");
    probe.resize(80, 30);
    probe.show();
    std::vector<double> clickDelays;
    std::atomic<std::int64_t> clickPosted{0};
    QObject::connect(&probe, &QPushButton::clicked,
                     [&] { clickDelays.push_back((nowNs() - clickPosted.load()) / 1e6); });
    PaintCensus census;
    if (qEnvironmentVariableIntValue("BENCH_PAINTS"))
        app.installEventFilter(&census);
    PaintLog log;
    log.rx = rx;
    log.paints.reserve(1 << 20);
    view->viewport()->installEventFilter(&log);
    for (int i = 0; i < 20; ++i)
        app.processEvents(QEventLoop::AllEvents, 10);

    std::vector<Write> writes;
    writes.reserve(std::size_t(total / (feed == "byte" ? 1 : 16)) + 16);
    std::atomic<bool> stop{false};
    double writerCpu = 0;
    // The writer's CPU so far, for the milestones to leave it out too.
    std::atomic<double> writerCpuNow{0};
    probe.cpu = 0;
    const double cpu0 = bench::ownCpuSeconds();
    const double mainCpu0 = bench::threadCpuSeconds();
    const bench::UserSystem mainSplit0 = bench::threadUserSystem();
    const auto t0 = Clock::now();
    std::thread writer([&] {
        const int fd = pty.masterFd();
        std::vector<std::uint8_t> buf(256);
        std::uint64_t sent = 0;
        auto next = Clock::now();
        const auto period =
            feed == "answers" ? std::chrono::milliseconds(10) : std::chrono::milliseconds(1);
        while (sent < total && !stop) {
            std::size_t n = 0;
            if (answers) {
                std::copy(answer.begin(), answer.end(), buf.begin());
                n = answer.size();
            } else {
                n = static_cast<std::size_t>(std::min<std::uint64_t>(feed == "small"  ? 16
                                                                     : feed == "byte" ? 1
                                                                                      : 256,
                                                                     total - sent));
                for (std::size_t k = 0; k < n; ++k)
                    buf[k] = feedByte(sent + k, hex);
            }
            if (feed == "small" || answers) {
                next += period;
                std::this_thread::sleep_until(next);
            }
            if (!writeAll(fd, buf.data(), n, stop))
                break;
            sent += n;
            writes.push_back({sent, nowNs()});
            if (writes.size() % 64 == 0)
                writerCpuNow = bench::threadCpuSeconds();
        }
        writerCpu = bench::threadCpuSeconds();
        writerCpuNow = writerCpu;
    });
    // The other thread only knocks; the click itself is made on the GUI
    // thread (mouse events are not to be built elsewhere), as soon as the
    // loop gets to the knock.
    struct Knock : QObject {
        ProbeButton* button = nullptr;
        bool event(QEvent* e) override {
            if (e->type() != QEvent::User)
                return QObject::event(e);
            const double t0 = bench::threadCpuSeconds();
            button->counting = true;
            const QPointF at(40, 15);
            QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at),
                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            QCoreApplication::sendEvent(button, &press);
            QCoreApplication::sendEvent(button, &release);
            button->counting = false;
            button->cpu += bench::threadCpuSeconds() - t0;
            return true;
        }
    } knock;
    knock.button = &probe;
    const bool probing = !qEnvironmentVariableIntValue("BENCH_NO_PROBE");
    std::thread prober([&] {
        while (probing && !stop) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            clickPosted = nowNs();
            QCoreApplication::postEvent(&knock, new QEvent(QEvent::User));
        }
    });

    // Milestones: 1, 2, 4, 8, 16, 32, 64 MB, or every 10,000 answers.
    const std::uint64_t answerStep = 10000 * answer.size();
    std::uint64_t milestone = answers ? answerStep : 1024 * 1024;
    double lastCpu = cpu0;
    std::uint64_t lastBytes = 0;
    double maxHeight = 0;
    const auto idleLimit = std::chrono::seconds(20);
    auto lastProgress = Clock::now();
    std::int64_t lastRx = 0;
    while (std::uint64_t(rx()) < total) {
        // Sleeps until an event comes (the click probe wakes it every 50 ms).
        app.processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        const std::int64_t r = rx();
        if (r != lastRx) {
            lastRx = r;
            lastProgress = Clock::now();
        } else if (Clock::now() - lastProgress > idleLimit) {
            std::printf("STALLED at %lld bytes\n", static_cast<long long>(r));
            break;
        }
        // The document as laid out, not brought up to date by the benchmark.
        maxHeight = std::max(maxHeight, view->QTextEdit::document()->size().height());
        if (std::uint64_t(r) >= milestone) {
            const double c = bench::ownCpuSeconds() - cpu0 - writerCpuNow;
            const double mb = double(r) / (1024 * 1024);
            std::printf("  at %7.2f MB: %6.2f CPU-s/MB since last, RSS %ld MB, view %lld chars, "
                        "value view %lld chars\n",
                        mb, (c + cpu0 - lastCpu) / (double(r - lastBytes) / (1024 * 1024)),
                        rssKb() / 1024, static_cast<long long>(view->document()->characterCount()),
                        static_cast<long long>(values->document()->characterCount()));
            std::fflush(stdout);
            lastCpu = c + cpu0;
            lastBytes = std::uint64_t(r);
            milestone = answers ? milestone + answerStep : milestone * 2;
        }
    }
    // Let the last paint happen.
    for (int i = 0; i < 10; ++i)
        app.processEvents(QEventLoop::AllEvents, 5);
    stop = true;
    writer.join();
    prober.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = bench::ownCpuSeconds() - cpu0 - writerCpu;
    const double mainCpu = bench::threadCpuSeconds() - mainCpu0;
    const bench::UserSystem mainSplit = bench::threadUserSystem();
    const double mb = double(rx()) / (1024 * 1024);

    // Line to view: for each write, the first paint of the view that came
    // with the write's bytes counted.
    std::vector<double> latencies;
    std::size_t p = 0;
    for (const Write& w : writes) {
        while (p < log.paints.size() &&
               (log.paints[p].rx < std::int64_t(w.end) || log.paints[p].at < w.at))
            ++p;
        if (p == log.paints.size())
            break;
        latencies.push_back((log.paints[p].at - w.at) / 1e6);
    }
    std::sort(latencies.begin(), latencies.end());
    std::sort(clickDelays.begin(), clickDelays.end());
    auto pct = [](const std::vector<double>& v, double q) {
        return v.empty() ? -1.0 : v[std::min(v.size() - 1, std::size_t(q * double(v.size())))];
    };

    const long rssEnd = rssKb(); // before the check below copies the view's text
    // Every byte shown: the end of the view is the rendering of the last bytes.
    bool shownRight = true;
    if (!answers && !stopShow) {
        std::string expected;
        const std::uint64_t tail = std::min<std::uint64_t>(total, 20000);
        for (std::uint64_t i = total - tail; i < total; ++i) {
            const std::uint8_t b = feedByte(i, hex);
            if (hex) {
                char pair[4];
                std::snprintf(pair, sizeof pair, "%02X ", b);
                expected += pair;
            } else if (b != '\r' && b != '\n') {
                expected += char(b);
            }
        }
        std::string shown = view->text();
        std::erase_if(shown, [](char c) { return c == '\r' || c == '\n'; });
        shownRight = shown.size() >= expected.size() &&
                     shown.compare(shown.size() - expected.size(), expected.size(), expected) == 0;
    }

    std::printf("%s %s %s %s: %.2f MB in %.1f s, %.3f CPU-s/MB, received %lld of %llu bytes, "
                "tail shown %s\n",
                tool.c_str(), feed.c_str(), hex ? "hex" : "raw",
                lines ? "逐行显示" : "running-line", mb, seconds, cpu / mb,
                static_cast<long long>(rx()), static_cast<unsigned long long>(total),
                stopShow     ? "not asked for"
                : shownRight ? "right"
                             : "WRONG");
    std::printf("  of which the GUI thread %.3f CPU-s/MB, the port's dispatcher and Qt's other "
                "threads %.3f\n",
                mainCpu / mb, (cpu - mainCpu) / mb);
    std::printf("  the GUI thread in user mode %.3f CPU-s/MB, in the kernel %.3f\n",
                (mainSplit.user - mainSplit0.user) / mb,
                (mainSplit.system - mainSplit0.system) / mb);
    if (probing)
        std::printf("  of which the click probe %.3f CPU-s/MB: %.3f CPU-s/MB without it\n",
                    probe.cpu / mb, (cpu - probe.cpu) / mb);
    if (qEnvironmentVariableIntValue("BENCH_THREADS"))
        printThreads();
    for (const auto& [name, c] : census.counts)
        std::printf("    paints %-50s %7ld, %.0f px each\n", name.c_str(), c.paints,
                    c.area / double(c.paints));
    std::size_t close = 0; // paints right after another one
    for (std::size_t k = 1; k < log.paints.size(); ++k)
        close += log.paints[k].at - log.paints[k - 1].at < 2'000'000;
    std::printf("  view paints within 2 ms of the one before: %zu\n", close);
    std::printf("  view paints %zu (%.1f/s); line->view ms: median %.1f p99 %.1f max %.1f\n",
                log.paints.size(), double(log.paints.size()) / seconds, pct(latencies, 0.5),
                pct(latencies, 0.99), latencies.empty() ? -1.0 : latencies.back());
    std::printf("  click answered in ms: median %.1f p99 %.1f max %.1f (%zu clicks)\n",
                pct(clickDelays, 0.5), pct(clickDelays, 0.99),
                clickDelays.empty() ? -1.0 : clickDelays.back(), clickDelays.size());
    std::printf("  RSS %ld MB; view %lld chars, %d paragraphs, height max %.0f px (2^25 = "
                "33554432); value view %lld chars; message boxes %d\n",
                rssEnd / 1024, static_cast<long long>(view->document()->characterCount()),
                view->document()->blockCount(), maxHeight,
                static_cast<long long>(values->document()->characterCount()), boxes);
    return shownRight && std::uint64_t(rx()) == total ? 0 : 1;
}
