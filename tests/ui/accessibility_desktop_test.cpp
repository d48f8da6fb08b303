// The programs as a screen reader, an on-screen keyboard or a test driver
// meets them: the real programs on an X server of the test's own with
// openbox, read and driven through the accessibility bus (AT-SPI), call by
// call, as such a tool does.
#include "desktop/accessibilitybus.h"
#include "desktop/eventually.h"
#include "desktop/xserver.h"
#include "pty/ptypair.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using testdesktop::Accessible;
using State = testdesktop::Accessible::State;

using testdesktop::eventually;

// A copy of a program in a folder of its own (its settings go there), run
// on the test's desktop with COM1 on a pseudo-terminal and the test's
// session bus.
class ProgramRun {
public:
    ProgramRun(const testdesktop::XServer& x, const testdesktop::AccessibilityBus& bus,
               const QString& built, const QString& folder, const std::string& com1) {
        const QString copy = QDir(folder).filePath(QFileInfo(built).fileName());
        if (!QFile::exists(copy) && !QFile::copy(built, copy))
            throw std::runtime_error("cannot copy " + built.toStdString());
        const std::string home = QDir(folder).filePath("home").toStdString();
        m_program.emplace(
            x, std::vector<std::string>{copy.toStdString()},
            std::vector<std::string>{"DBUS_SESSION_BUS_ADDRESS=" + bus.sessionAddress(),
                                     "COM1_DEVICE=" + com1, "HOME=" + home, "XDG_CONFIG_HOME"});
    }

private:
    std::optional<testdesktop::DesktopProgram> m_program;
};

class OnTheBus : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        m_x.startWindowManager();
        m_bus = std::make_unique<testdesktop::AccessibilityBus>(m_x.display());
    }
    // The program's application on the bus, once its window is there.
    std::optional<Accessible> start(const char* built) {
        const QString program = QFileInfo(QString::fromUtf8(built)).fileName();
        m_runs.push_back(std::make_unique<ProgramRun>(m_x, *m_bus, QString::fromUtf8(built),
                                                      m_dir.path(), m_pty.slavePath()));
        std::optional<Accessible> app = m_bus->application(program, 30s);
        if (app && !eventually([&] { return !app->children().empty(); }, 30s))
            return std::nullopt;
        return app;
    }
    void rightClickAt(QPoint global) {
        testdesktop::runTool(m_x.display(), {"xdotool", "mousemove", std::to_string(global.x()),
                                             std::to_string(global.y()), "click", "3"});
    }

    QTemporaryDir m_dir;
    testdesktop::XServer m_x;
    std::unique_ptr<testdesktop::AccessibilityBus> m_bus;
    serialtest::PtyPair m_pty;
    std::vector<std::unique_ptr<ProgramRun>> m_runs;
};

bool isBox(const Accessible& e) {
    return e.role() == "text" && e.has(State::MultiLine);
}

struct Program {
    const char* name;
    const char* built;
    int boxes; // its rich-edit boxes: the receive and value views, portlook's send area
};

void PrintTo(const Program& p, std::ostream* os) {
    *os << p.name;
}

class ConsoleOnTheBus : public OnTheBus, public ::testing::WithParamInterface<Program> {};

// Every box takes edits through the bus where it is editable, and the
// receive view reads out the whole received text, NUL bytes shown as U+2400.
TEST_P(ConsoleOnTheBus, EveryBoxIsEditableTextAndTheReceiveViewReadsPastANul) {
    std::optional<Accessible> app = start(GetParam().built);
    ASSERT_TRUE(app) << GetParam().name << " is not on the accessibility bus";
    std::vector<Accessible> boxes;
    ASSERT_TRUE(eventually([&] {
        boxes = app->findAll(isBox);
        return static_cast<int>(boxes.size()) == GetParam().boxes;
    })) << boxes.size()
        << " boxes";

    using namespace std::string_literals;
    ASSERT_TRUE(m_pty.writeAll("A\0B"s));
    ASSERT_TRUE(m_pty.writeAll("\0\0C"s));
    const QString received =
        QString("A") + QChar(0x2400) + "B" + QChar(0x2400) + QChar(0x2400) + "C";
    std::optional<Accessible> view;
    EXPECT_TRUE(eventually([&] {
        for (const Accessible& box : boxes)
            if (box.text().startsWith('A'))
                view = box;
        return view && view->text() == received;
    })) << (view ? view->text().toStdString() : "no box received the text");
    if (view) {
        EXPECT_EQ(view->characterCount(), received.size());
    }

    for (const Accessible& box : boxes) {
        SCOPED_TRACE(box.path().toStdString());
        EXPECT_TRUE(box.has(State::Editable));
        ASSERT_TRUE(box.offers("EditableText"));
        EXPECT_TRUE(box.setTextContents("typed\r\nlines"));
        EXPECT_EQ(box.text(), "typed\nlines");
        EXPECT_TRUE(box.insertText(5, "!"));
        EXPECT_TRUE(box.deleteText(0, 1));
        EXPECT_EQ(box.text(), "yped!\nlines");
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, ConsoleOnTheBus,
                         ::testing::Values(Program{"portlook", PORTLOOK_PROGRAM, 3},
                                           Program{"chanpatrol", CHANPATROL_PROGRAM, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

// What an on-screen keyboard puts in portlook's send area is what its send
// button sends.
TEST_F(OnTheBus, TextPutInPortlooksSendAreaIsWhatItSends) {
    std::optional<Accessible> app = start(PORTLOOK_PROGRAM);
    ASSERT_TRUE(app);
    std::vector<Accessible> boxes;
    ASSERT_TRUE(eventually([&] {
        boxes = app->findAll(isBox);
        return boxes.size() == 3;
    }));
    // The send area lies below the views.
    const Accessible sendArea =
        *std::max_element(boxes.begin(), boxes.end(), [](const Accessible& a, const Accessible& b) {
            return a.extents().y() < b.extents().y();
        });
    ASSERT_TRUE(sendArea.setTextContents("AT 01"));
    ASSERT_TRUE(sendArea.insertText(2, "+"));
    std::optional<Accessible> send = app->find([](const Accessible& e) {
        return e.role() == "push button" && e.name() == QStringLiteral("手动发送");
    });
    ASSERT_TRUE(send);
    m_pty.discardInput();
    ASSERT_TRUE(send->press());
    const serialtest::Bytes sent = m_pty.readFor(1500);
    EXPECT_EQ(std::string(sent.begin(), sent.end()), "AT+ 01");
}

// rtucheck's stand-in system menu, opened by a right click on the dialog's
// free area, is on the bus below the dialog, and its about item opens the
// about box when a tool presses it.
TEST_F(OnTheBus, RtucheckSystemMenuIsReadAndChosenThroughTheBus) {
    std::optional<Accessible> app = start(RTUCHECK_PROGRAM);
    ASSERT_TRUE(app);
    auto named = [](const QString& role, const QString& name) {
        return [role, name](const Accessible& e) { return e.role() == role && e.name() == name; };
    };
    std::optional<Accessible> dialog = app->find(named("dialog", "rtucheck"));
    ASSERT_TRUE(dialog);
    std::optional<Accessible> exit = dialog->find(named("push button", "Exit"));
    ASSERT_TRUE(exit);
    ASSERT_TRUE(eventually([&] { return exit->has(State::Showing); }));
    const QRect button = exit->extents();
    std::optional<Accessible> menu;
    const auto findMenu = [&] {
        menu.reset();
        for (const Accessible& child : dialog->children())
            if (child.role() == "popup menu")
                menu = child;
        return menu.has_value();
    };
    ASSERT_TRUE(eventually([&] {
        // Beside Exit, outside every control; once more if the first click
        // came before the window manager let the window take it.
        rightClickAt(QPoint(button.left() - 20, button.center().y()));
        return eventually(findMenu, 2s);
    })) << "the menu is not below the dialog";
    EXPECT_TRUE(menu->has(State::Showing));
    std::vector<QString> items;
    for (const Accessible& item : menu->children())
        items.push_back(item.name());
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), QStringLiteral("關於 rtucheck(A)..."));

    std::optional<Accessible> about = menu->find(named("menu item", "關於 rtucheck(A)..."));
    ASSERT_TRUE(about);
    EXPECT_TRUE(about->press()); // answered at once, not when the box is closed
    std::optional<Accessible> box;
    ASSERT_TRUE(eventually([&] {
        box = app->find(named("dialog", QStringLiteral("關於 rtucheck")));
        return box.has_value();
    })) << "the about box did not open";
    EXPECT_FALSE(findMenu()) << "the menu stayed open";
    std::optional<Accessible> ok = box->find(named("push button", QStringLiteral("確定")));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->press());
    EXPECT_TRUE(eventually(
        [&] { return !app->find(named("dialog", QStringLiteral("關於 rtucheck"))).has_value(); }));
}

} // namespace
