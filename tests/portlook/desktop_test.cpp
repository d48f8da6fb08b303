// portlook and chanpatrol as a user runs them on a desktop: the real
// programs, each copy in a folder of its own, on an X server of the test's
// own with and without a window manager, closed the way a user closes them.
// Their window rectangle and state must come back exactly, run after run,
// and each copy must keep its settings where it can write them.
#include "desktop/eventually.h"
#include "desktop/xserver.h"
#include "profile/inifile.h"
#include "pty/ptypair.h"

#include <QDir>
#include <QFile>
#include <QRect>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <xcb/xcb.h>

QT_BEGIN_NAMESPACE
void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}
void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << "," << p.y() << ")";
}
QT_END_NAMESPACE

namespace {

using namespace std::chrono_literals;
using testdesktop::runTool;

constexpr uid_t kNobody = 65534;

struct Program {
    const char* name;
    const char* built; // path of the built program
    QSize minimum;     // the window's minimum outer size
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

const Program kPrograms[] = {
    {"portlook", PORTLOOK_PROGRAM, {670, 490}},
    {"chanpatrol", CHANPATROL_PROGRAM, {685, 562}},
};

using testdesktop::eventually;

// Client messages as a window manager or a pager sends them.
class XClient {
public:
    explicit XClient(const std::string& display) : m_c(xcb_connect(display.c_str(), nullptr)) {}
    ~XClient() { xcb_disconnect(m_c); }
    xcb_atom_t atom(const char* name) {
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(
            m_c, xcb_intern_atom(m_c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    void send(xcb_window_t to, xcb_window_t about, xcb_atom_t type,
              std::initializer_list<std::uint32_t> data, bool toRoot) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = about;
        ev.type = type;
        std::size_t i = 0;
        for (std::uint32_t d : data)
            ev.data.data32[i++] = d;
        const std::uint32_t mask =
            toRoot ? XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY : 0;
        xcb_send_event(m_c, 0, to, mask, reinterpret_cast<const char*>(&ev));
        // A round trip: the server has sent it on before we hang up.
        std::free(xcb_get_input_focus_reply(m_c, xcb_get_input_focus(m_c), nullptr));
    }
    xcb_window_t root() { return xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root; }

private:
    xcb_connection_t* m_c;
};

// One copy of a program in a folder, started and closed as a user does.
class ProgramRun {
public:
    ProgramRun(const testdesktop::XServer& x, const QString& program, const QString& home,
               bool asNobody)
        : m_display(x.display()), m_hasWm(x.hasWindowManager()) {
        // A port of its own for each run: a port left exclusive by the run
        // before would refuse an ordinary user. The port opens at first
        // show, and a box there would stop the run.
        if (::chmod(m_pty.slavePath().c_str(), 0666) != 0)
            throw std::runtime_error("chmod " + m_pty.slavePath());
        std::vector<std::string> env{"COM1_DEVICE=" + m_pty.slavePath(),
                                     "HOME=" + std::string(home.toLocal8Bit().constData()),
                                     "XDG_CONFIG_HOME"};
        // A program whose user was changed cannot be traced by the leak
        // checker's stop-the-world at exit, which then fails now and again;
        // leaks are checked in the runs as the test's own user.
        if (const char* options = std::getenv("ASAN_OPTIONS"); options && asNobody)
            env.push_back("ASAN_OPTIONS=" + std::string(options) + ":detect_leaks=0");
        std::vector<std::string> argv{program.toStdString()};
        if (asNobody && ::geteuid() == 0)
            argv.insert(argv.begin(),
                        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"});
        m_program.emplace(x, argv, env);
    }

    // The program's visible windows, its main window first.
    std::vector<std::string> windows() const {
        std::istringstream out(
            runTool(m_display, {"xdotool", "search", "--onlyvisible", "--pid",
                                std::to_string(m_program->pid()), "--name", "."}));
        std::vector<std::string> ids;
        for (std::string id; std::getline(out, id);)
            if (!id.empty())
                ids.push_back(id);
        return ids;
    }

    // Waits for the main window, framed when a manager runs, and for its
    // rectangle to settle.
    bool waitForWindow() {
        if (!eventually([&] {
                const auto ids = windows();
                if (ids.empty())
                    return false;
                m_window = ids.front();
                return !m_hasWm || frame().has_value();
            }))
            return false;
        std::optional<QRect> last;
        int same = 0;
        return eventually([&] {
            const QRect now = outer();
            same = last == now ? same + 1 : 0;
            last = now;
            return same >= 15;
        });
    }
    const std::string& window() const { return m_window; }
    std::string describe() const {
        std::string all;
        for (const std::string& w : windows())
            all += runTool(m_display, {"xwininfo", "-id", w}).substr(0, 160) + "\n";
        return all;
    }

    // left, right, top, bottom, as the window manager told it.
    std::optional<QMargins> frame() const {
        const std::string out =
            runTool(m_display, {"xprop", "-id", m_window, "_NET_FRAME_EXTENTS"});
        int l = 0, r = 0, t = 0, b = 0;
        const std::size_t eq = out.find('=');
        if (eq == std::string::npos ||
            std::sscanf(out.c_str() + eq + 1, " %d, %d, %d, %d", &l, &r, &t, &b) != 4)
            return std::nullopt;
        return QMargins(l, t, r, b);
    }

    // The window's outer rectangle on the screen, frame included.
    QRect outer() const {
        const std::string out = runTool(m_display, {"xwininfo", "-id", m_window});
        auto value = [&](const char* label) {
            const std::size_t at = out.find(label);
            return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + std::strlen(label));
        };
        const QRect client(value("Absolute upper-left X:"), value("Absolute upper-left Y:"),
                           value("Width:"), value("Height:"));
        return client.marginsAdded(frame().value_or(QMargins()));
    }

    bool maximized() const {
        const std::string out = runTool(m_display, {"xprop", "-id", m_window, "_NET_WM_STATE"});
        return out.find("_NET_WM_STATE_MAXIMIZED_VERT") != std::string::npos &&
               out.find("_NET_WM_STATE_MAXIMIZED_HORZ") != std::string::npos;
    }
    // As the title bar's maximize button does: asks the window manager.
    void setMaximized(bool on) {
        XClient x(m_display);
        x.send(x.root(), xcb_window_t(std::stoul(m_window)), x.atom("_NET_WM_STATE"),
               {on ? 1u : 0u, x.atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                x.atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1u},
               true);
    }
    // Moves the window as a drag of its title bar does.
    void moveTo(int left, int top) {
        runTool(m_display,
                {"xdotool", "windowmove", m_window, std::to_string(left), std::to_string(top)});
    }

    // Alt+F4 under the window manager, which asks the program to close
    // (WM_DELETE_WINDOW); without one the same request sent directly.
    void askToClose() const { askToClose(m_window); }
    void askToClose(const std::string& window) const {
        if (m_hasWm) {
            runTool(m_display, {"xdotool", "windowactivate", "--sync", window, "key", "alt+F4"});
            return;
        }
        XClient x(m_display);
        x.send(xcb_window_t(std::stoul(window)), xcb_window_t(std::stoul(window)),
               x.atom("WM_PROTOCOLS"), {x.atom("WM_DELETE_WINDOW"), XCB_CURRENT_TIME}, false);
    }
    void pressEnterIn(const std::string& window) const {
        runTool(m_display, {"xdotool", "windowactivate", "--sync", window, "key", "Return"});
    }

    // True when the program ended by itself within the limit.
    bool ended(std::chrono::milliseconds limit = 10s) {
        return eventually([&] { return m_program->hasEnded(); }, limit);
    }
    int status() const { return m_program->status(); }

private:
    serialtest::PtyPair m_pty;
    std::string m_display;
    bool m_hasWm;
    std::optional<testdesktop::DesktopProgram> m_program;
    std::string m_window;
};

QRect storedRect(const QString& ini) {
    platform::IniFile f(ini);
    return QRect(f.readInteger("Form", "Left", -1), f.readInteger("Form", "Top", -1),
                 f.readInteger("Form", "Width", -1), f.readInteger("Form", "Height", -1));
}

bool storedMaximized(const QString& ini) {
    return platform::IniFile(ini).readBool("parameter", "InitMax", false);
}

// Root may write what file modes forbid: the programs that must meet a
// read-only file or folder run as the user nobody, and their files are his.
void chownTree(const QString& path) {
    if (::geteuid() != 0)
        return;
    ASSERT_EQ(::chown(QFile::encodeName(path).constData(), kNobody, kNobody), 0);
    for (const QString& name : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        const QString child = QDir(path).filePath(name);
        if (QFileInfo(child).isDir())
            chownTree(child);
        else
            ASSERT_EQ(::chown(QFile::encodeName(child).constData(), kNobody, kNobody), 0);
    }
}

class ConsoleOnDesktop : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("home"));
    }
    // A copy of the program in its own folder, as a user installs one.
    QString copyTo(const QString& folder) {
        QDir(m_dir.path()).mkpath(folder);
        const QString copy = QDir(m_dir.filePath(folder)).filePath(GetParam().name);
        EXPECT_TRUE(QFile::copy(QString::fromUtf8(GetParam().built), copy));
        return copy;
    }
    QString iniOf(const QString& program) const {
        return program.left(program.lastIndexOf(u'/') + 1) + GetParam().name + ".INI";
    }
    QString movedIni() const {
        return m_dir.filePath(QStringLiteral("home/.config/%1/%1.INI").arg(GetParam().name));
    }
    std::unique_ptr<ProgramRun> start(const QString& program, bool asNobody = false,
                                      const QString& home = {}) {
        auto run = std::make_unique<ProgramRun>(
            m_x, program, home.isEmpty() ? m_dir.filePath("home") : home, asNobody);
        EXPECT_TRUE(run->waitForWindow()) << GetParam().name << " shows no window";
        return run;
    }
    void closeAndWait(ProgramRun& run) {
        run.askToClose();
        bool ended = run.ended(5s);
        if (!ended) {
            // A close key that a busy window manager let fall is pressed again.
            run.askToClose();
            ended = run.ended();
        }
        ASSERT_TRUE(ended) << "the window did not close; windows: " << run.describe();
        EXPECT_EQ(run.status(), 0);
    }

    // Ten starts and closes: the window comes back where it was, exactly.
    void noDriftOverTenRuns() {
        const QString program = copyTo(QStringLiteral("bin"));
        const QRect first(QPoint(100, 100), GetParam().minimum);
        QRect expected = first;
        for (int i = 0; i < 10; ++i) {
            auto run = start(program);
            ASSERT_FALSE(run->window().empty());
            EXPECT_EQ(run->outer(), expected) << "run " << i;
            if (i == 4) { // the user moves it once
                run->moveTo(160, 130);
                ASSERT_TRUE(
                    eventually([&] { return run->outer().topLeft() != expected.topLeft(); }));
                std::this_thread::sleep_for(300ms);
                expected = run->outer();
            }
            closeAndWait(*run);
            EXPECT_EQ(storedRect(iniOf(program)), expected) << "run " << i;
        }
    }

    QTemporaryDir m_dir;
    testdesktop::XServer m_x;
};

TEST_P(ConsoleOnDesktop, TenRunsUnderAWindowManagerKeepTheRectangleExactly) {
    m_x.startWindowManager();
    noDriftOverTenRuns();
}

TEST_P(ConsoleOnDesktop, TenRunsWithoutAWindowManagerKeepTheRectangleExactly) {
    noDriftOverTenRuns();
}

TEST_P(ConsoleOnDesktop, StoredBoundsBeyondTheScreenBringTheWindowUpOnIt) {
    m_x.startWindowManager();
    const QString program = copyTo(QStringLiteral("bin"));
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* form;
        QRect expected;
    };
    const Case cases[] = {
        {"Top=-2147483648\r\nLeft=2147483647\r\nHeight=-100\r\n",
         QRect(QPoint(1280 - GetParam().minimum.width(), 0), GetParam().minimum)},
        {"Top=100000\r\nLeft=-5000\r\nWidth=5000\r\nHeight=4000\r\n", screen},
    };
    for (const Case& c : cases) {
        QFile f(iniOf(program));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("[Form]\r\n") + c.form);
        f.close();
        auto run = start(program);
        EXPECT_EQ(run->outer(), c.expected) << c.form;
        closeAndWait(*run);
    }
}

TEST_P(ConsoleOnDesktop, AWindowClosedMaximizedStaysMaximizedAndRestoresItsNormalRectangle) {
    m_x.startWindowManager();
    const QString program = copyTo(QStringLiteral("bin"));
    const QRect normal(QPoint(100, 100), GetParam().minimum);
    {
        auto run = start(program);
        run->setMaximized(true);
        ASSERT_TRUE(eventually([&] { return run->maximized(); }));
        std::this_thread::sleep_for(300ms);
        closeAndWait(*run);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(storedMaximized(iniOf(program))) << "run " << i;
        EXPECT_EQ(storedRect(iniOf(program)), normal) << "run " << i;
        auto run = start(program);
        EXPECT_TRUE(run->maximized()) << "run " << i;
        closeAndWait(*run);
    }
    auto run = start(program);
    ASSERT_TRUE(run->maximized());
    run->setMaximized(false);
    ASSERT_TRUE(eventually([&] { return !run->maximized() && run->outer() == normal; }))
        << "restored to " << run->outer().x() << "," << run->outer().y() << " "
        << run->outer().width() << "x" << run->outer().height();
    closeAndWait(*run);
    EXPECT_FALSE(storedMaximized(iniOf(program)));
    EXPECT_EQ(storedRect(iniOf(program)), normal);
}

TEST_P(ConsoleOnDesktop, AWritableCopyAndAReadOnlyCopyEachKeepTheirOwnSettings) {
    m_x.startWindowManager();
    const QString writable = copyTo(QStringLiteral("writable"));
    const QString readOnly = copyTo(QStringLiteral("readonly"));
    chownTree(m_dir.path());
    ASSERT_EQ(::chmod(QFile::encodeName(m_dir.filePath("readonly")).constData(), 0555), 0);

    // Moved as a user drags it; returns where it then stands.
    auto moveAndClose = [&](const QString& program, int left, int top) {
        auto run = start(program, true);
        const QPoint before = run->outer().topLeft();
        run->moveTo(left, top);
        EXPECT_TRUE(eventually([&] { return run->outer().topLeft() != before; }));
        std::this_thread::sleep_for(300ms);
        const QPoint moved = run->outer().topLeft();
        closeAndWait(*run);
        return moved;
    };
    const QPoint readOnlyAt = moveAndClose(readOnly, 300, 240);
    EXPECT_FALSE(QFile::exists(iniOf(readOnly)));
    EXPECT_EQ(storedRect(movedIni()).topLeft(), readOnlyAt);
    const QPoint writableAt = moveAndClose(writable, 220, 130);
    EXPECT_EQ(storedRect(iniOf(writable)).topLeft(), writableAt);
    EXPECT_EQ(storedRect(movedIni()).topLeft(), readOnlyAt) << "the moved file was written";
    // Each starts from its own.
    EXPECT_EQ(start(writable, true)->outer().topLeft(), writableAt);
    EXPECT_EQ(start(readOnly, true)->outer().topLeft(), readOnlyAt);
}

TEST_P(ConsoleOnDesktop,
       AReadOnlySettingsFileMovesAndWhereNothingCanBeWrittenTheWindowStillCloses) {
    m_x.startWindowManager();
    const QString program = copyTo(QStringLiteral("bin"));
    const QString ini = iniOf(program);
    const QByteArray stored = "[Form]\r\nTop=150\r\nLeft=120\r\n";
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    chownTree(m_dir.path());
    ASSERT_EQ(::chmod(QFile::encodeName(ini).constData(), 0444), 0);
    {
        auto run = start(program, true);
        EXPECT_EQ(run->outer().topLeft(), QPoint(120, 150));
        closeAndWait(*run);
        EXPECT_EQ(storedRect(movedIni()).topLeft(), QPoint(120, 150));
        ASSERT_TRUE(QFile::remove(movedIni()));
    }
    // No home to write in either: one box, then the window closes.
    const QString noHome = m_dir.filePath(QStringLiteral("nohome"));
    QDir().mkpath(noHome);
    ASSERT_EQ(::chmod(QFile::encodeName(noHome).constData(), 0555), 0);
    auto run = start(program, true, noHome);
    const std::string main = run->window();
    run->askToClose();
    std::string box;
    ASSERT_TRUE(eventually([&] {
        for (const std::string& w : run->windows())
            if (w != main)
                box = w;
        return !box.empty();
    })) << "no box";
    run->pressEnterIn(box);
    ASSERT_TRUE(run->ended()) << "the window did not close after the box";
    EXPECT_FALSE(QFile::exists(movedIni()));
    QFile f(ini);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), stored);
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleOnDesktop, ::testing::ValuesIn(kPrograms),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
