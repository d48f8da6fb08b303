// The tester's dialog on a desktop, used with real keys and clicks through
// the X server and its window manager.
#include "rtucheck/aboutdlg.h"
#include "rtucheck/testerdlg.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "serial/modbusslave.h"
#include "tests/ui/realinput.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace rtucheck;

namespace {

class RtuDesktop : public testing::Test {
protected:
    void SetUp() override {
        platform::setDefaultCodePage(platform::CodePage::Cp950);
        pty.mapTo(1);
        slave.start();
        dlg = std::make_unique<CTesterDlg>();
        dlg->create();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
        ASSERT_TRUE(testinput::activate(dlg.get()));
    }
    void TearDown() override {
        dlg.reset();
        platform::setDefaultCodePage(platform::CodePage::Cp936);
    }
    QWidget* named(const char* name) {
        return testgui::child(dlg.get(), QString::fromLatin1(name));
    }
    // Tab until `target` has the focus, as a user would.
    bool tabTo(QWidget* target) {
        for (int i = 0; i < 40 && QApplication::focusWidget() != target; ++i)
            if (!testinput::keys({"Tab"}))
                return false;
        return QApplication::focusWidget() == target;
    }
    // What a key did not do shows only after a while: a watch with the event
    // loop running, over a second.
    bool staysSo(const std::function<bool()>& holds) {
        return !testgui::waitUntil([&] { return !holds(); }, 1000);
    }

    serialtest::PtyPair pty;
    serialtest::ModbusSlave slave{pty};
    testgui::MessageRecorder boxes;
    std::unique_ptr<CTesterDlg> dlg;
};

} // namespace

TEST_F(RtuDesktop, ARepeatIsRunAndStoppedWithTheKeyboardAlone) {
    ASSERT_TRUE(tabTo(named("m_btnOpen")));
    ASSERT_TRUE(testinput::keys({"space"}));
    ASSERT_TRUE(testgui::waitUntil([&] { return dlg->portOpen(); }));
    ASSERT_TRUE(
        testgui::waitUntil([&] { return QApplication::focusWidget() == named("m_editCommand"); }));
    testinput::type("010300000001");
    ASSERT_TRUE(testgui::waitUntil(
        [&] { return qobject_cast<QLineEdit*>(named("m_editCrc"))->text() == "840A"; }));

    ASSERT_TRUE(tabTo(named("m_btnRepeatSend")));
    ASSERT_TRUE(testinput::keys({"space"}));
    ASSERT_TRUE(testgui::waitUntil([&] { return dlg->repeatRunning(); }));
    // Enter and space while it runs: the dialog stays, the repeat goes on.
    ASSERT_TRUE(testinput::keys({"Return", "space"}));
    EXPECT_TRUE(staysSo([&] { return dlg->isVisible() && dlg->repeatRunning(); }));
    EXPECT_TRUE(testgui::waitUntil([&] { return slave.requestsServed() >= 1; }, 5000));

    // The next Tab reaches Stop Repeat; space there stops the repeat, and a
    // second space presses nothing.
    ASSERT_TRUE(testinput::keys({"Tab"}));
    ASSERT_EQ(QApplication::focusWidget(), named("m_btnStopRepeat"));
    ASSERT_TRUE(testinput::keys({"space"}));
    EXPECT_TRUE(testgui::waitUntil([&] { return !dlg->repeatRunning(); }));
    ASSERT_TRUE(testinput::keys({"space", "Return"}));
    EXPECT_TRUE(staysSo([&] { return dlg->isVisible() && !dlg->repeatRunning(); }));
    EXPECT_EQ(qobject_cast<QLineEdit*>(named("m_editCommand"))->text(), "010300000001");
    EXPECT_EQ(qobject_cast<QLineEdit*>(named("m_editCrc"))->text(), "840A");
    EXPECT_FALSE(dlg->repeatRunning());
}

TEST_F(RtuDesktop, ARightClickOnTheFreeAreaReachesTheAboutBox) {
    // Beside Exit, outside every control.
    const QRect exit = named("m_btnExit")->geometry();
    testinput::clickAt(dlg->mapToGlobal(QPoint(exit.left() - 20, exit.center().y())), 3);
    QMenu* menu = dlg->systemMenu();
    ASSERT_TRUE(testgui::waitUntil([&] { return menu->isVisible(); }));
    QAction* about = menu->actions().back();
    ASSERT_EQ(about->text(), QStringLiteral("關於 rtucheck(&A)..."));

    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!box || shown)
            return;
        shown = true;
        EXPECT_EQ(box->windowTitle(), QStringLiteral("關於 rtucheck"));
        box->done(platform::ui::IDOK);
    });
    watch.start(50);
    testinput::clickAt(menu->mapToGlobal(menu->actionGeometry(about).center()));
    EXPECT_TRUE(testgui::waitUntil([&] { return shown; }, 5000));
}
