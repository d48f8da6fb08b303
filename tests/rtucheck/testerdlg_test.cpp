/*
 * Drives the rtucheck tester dialog through Qt's test tools and checks what it shows, sends and
 * refuses. Each fixture maps a pseudo-terminal to COM1 before it creates the dialog.
 * RtuTesterDialog puts a Modbus slave with two preset registers on the far end, and
 * RtuScriptedReplies puts a device there that answers every request with bytes the test sets.
 * Tests find controls by object name or control id, press buttons and keys as a user would, and
 * inspect the message boxes the recorder catches. The code page is Cp950 during each fixture test
 * and Cp936 afterwards, and the last test runs the whole application modally.
 */
#include "rtucheck/aboutdlg.h"
#include "rtucheck/testerapp.h"
#include "rtucheck/testerdlg.h"

#include "gui/accessibility.h"
#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "serial/modbusslave.h"
#include "ui/application.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>

#include <unistd.h>

using namespace rtucheck;
using platform::ui::DialogComboBox;
using testgui::child;

namespace {

// Shown in the message box when Send or a repeat tick finds no port open, and in the port-setting
// field while no port is open.
const QString kNotOpen = QStringLiteral("COM PORT尚未開啟,請先開啟");
// The prompt for an interval that is not a positive integer, as "abc", "-3", "" and "+0" all give
// below.
const QString kPositive = QStringLiteral("請輸入一正整數.");

// Builds the prompt for an integer outside lo..hi. The tests use rangePrompt(1, 10000) for the
// repeat interval and rangePrompt(0, 100) for the decimals.
QString rangePrompt(int lo, int hi) {
    return QStringLiteral("請輸入一個在 %1 到 %2 之間的整數.").arg(lo).arg(hi);
}

// Boxes captioned with the program's name are compared with the running executable's base name, so
// the check does not depend on what the test binary is called.
QString programName() {
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

// The dialog on COM1, a pseudo-terminal whose far end the test holds.
class RtuDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Set before the dialog is created, so it builds its texts under Cp950; TearDown restores
        // Cp936 for whatever runs next.
        platform::setDefaultCodePage(platform::CodePage::Cp950);
        // COM1 is mapped to this pty before the dialog exists, so opening the default port reaches
        // the pty's slave end.
        pty.mapTo(1);
        dlg = std::make_unique<CTesterDlg>();
        dlg->create();
        // Keyboard shortcuts go to the active window.
        dlg->activateWindow();
        // ASSERT stops the test here, so no key press is sent to a window that is not active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.get()));
    }
    void TearDown() override {
        // The dialog is destroyed first, which lets go of any port it opened, and only then is the
        // code page changed back.
        dlg.reset();
        platform::setDefaultCodePage(platform::CodePage::Cp936);
    }

    // Finds a child of the dialog by object name and casts it to T, which is QWidget unless the
    // caller names another type.
    template <class T = QWidget> T* named(const char* name) {
        return child<T>(dlg.get(), QString::fromLatin1(name));
    }
    // Picks the text to read by the control's class. Any control that is not a line edit, a plain
    // text edit or a combo box is read as a label.
    QString text(const char* name) {
        QWidget* w = named(name);
        if (auto* e = qobject_cast<QLineEdit*>(w))
            return e->text();
        if (auto* e = qobject_cast<QPlainTextEdit*>(w))
            return e->toPlainText();
        if (auto* c = qobject_cast<QComboBox*>(w))
            return c->currentText();
        return qobject_cast<QLabel*>(w)->text();
    }
    // Reads kValueFields labels with consecutive ids from 1035 and drops the empty ones at the
    // end. An empty list then means no value is shown, and the list's length is the number of
    // values shown.
    QStringList values() {
        QStringList list;
        for (int k = 0; k < kValueFields; ++k)
            list << qobject_cast<QLabel*>(dlg->control(1035 + k))->text();
        // Only trailing empties are dropped, so an empty label between two filled ones still
        // counts.
        while (!list.isEmpty() && list.back().isEmpty())
            list.pop_back();
        return list;
    }
    bool enabled(const char* name) { return named(name)->isEnabled(); }
    void click(const char* name) { testgui::click(named(name)); }
    // Types key by key, so the dialog handles each keystroke as it would from a user.
    void setCommand(const QString& command) {
        auto* edit = named<QLineEdit>("m_editCommand");
        edit->clear();
        testgui::typeText(edit, command);
    }
    // Enter as the user presses it in a box: at the window's focus.
    void enterIn(QComboBox* box) {
        // The key goes to the application's focus widget. For an editable box that is its typing
        // field, not the box itself.
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    void openCom1() {
        click("m_btnOpen");
        // ASSERT ends the calling test at once if the dialog reports no open port after Open.
        ASSERT_TRUE(dlg->portOpen());
    }

    // Declared before dlg, so it is destroyed after it: the pty outlives the dialog that holds its
    // slave end.
    serialtest::PtyPair pty;
    // Catches every message box shown during the test, with its text, caption, icon and owner. It
    // can also run code while a box is open.
    testgui::MessageRecorder boxes;
    std::unique_ptr<CTesterDlg> dlg;
};

// ... with a Modbus slave there: registers 0 and 1 hold 0xFFF6 and 0x0064.
class RtuTesterDialog : public RtuDialogTest {
protected:
    void SetUp() override {
        // 0xFFF6 reads as 65526 unsigned or -10 signed, and 0x0064 as 100.
        slave.setRegister(0, 0xFFF6);
        slave.setRegister(1, 0x0064);
        // The slave starts before the base SetUp creates the dialog, so the far end can answer the
        // first request.
        slave.start();
        RtuDialogTest::SetUp();
    }
    // Returns the last n bytes the slave received, or all of them if fewer came, so a check sees
    // the most recent frame.
    serialtest::Bytes lastRequest(std::size_t n) {
        serialtest::Bytes all = slave.received();
        return all.size() < n ? all : serialtest::Bytes(all.end() - n, all.end());
    }

    serialtest::ModbusSlave slave{pty};
};

// ... with a device that answers every request from a script.
class RtuScriptedReplies : public RtuDialogTest {
protected:
    void SetUp() override {
        // Each request is taken as an 8-byte frame, which fits the six-byte read commands plus
        // their CRC used here.
        device.setFrameLength(8);
        // The handler runs on the device's thread, so it copies the current answer under the mutex
        // that setAnswer also takes.
        device.setHandler([this](const serialtest::Bytes&) {
            const std::lock_guard lock(answerMutex);
            return std::optional(answer);
        });
        device.start();
        RtuDialogTest::SetUp();
        // Every test of this fixture starts with COM1 open and a two-register read typed, so one
        // click on Send performs one exchange.
        openCom1();
        setCommand("010300000002");
    }
    // The device's thread reads the answer while a test sets it.
    void setAnswer(serialtest::Bytes bytes) {
        const std::lock_guard lock(answerMutex);
        answer = std::move(bytes);
    }

    std::mutex answerMutex;
    serialtest::Bytes answer;
    // Declared after answerMutex and answer, so it is destroyed before them and its handler is
    // never left without them.
    serialtest::VirtualInstrument device{pty};
};

} // namespace

TEST_F(RtuTesterDialog, StartsWithTheDefaultsAndTheFocusInThePortBox) {
    EXPECT_EQ(text("m_comboPort"), "COM1");
    EXPECT_EQ(text("m_comboBaud"), "9600");
    EXPECT_EQ(text("m_comboDataBits"), "8");
    EXPECT_EQ(text("m_comboParity"), "None");
    EXPECT_EQ(text("m_comboStopBits"), "2");
    EXPECT_EQ(text("m_comboRegisterSize"), "2");
    EXPECT_EQ(text("m_comboSign"), "Unsign");
    EXPECT_EQ(text("m_comboDelay"), "0.2");
    // Index 0 is 0.1 s and index 9 is 1.0 s, as TheReadFollowsTheChosenDelay relies on.
    EXPECT_EQ(named<QComboBox>("m_comboDelay")->count(), 10);
    EXPECT_EQ(text("m_editRepeatSeconds"), "1");
    EXPECT_EQ(text("m_editDecimals"), "0");
    EXPECT_EQ(text("m_editMessage"), "");
    EXPECT_EQ(text("m_editPortSetting"), kNotOpen);
    EXPECT_TRUE(values().isEmpty());
    EXPECT_FALSE(enabled("m_btnClose"));
    EXPECT_FALSE(enabled("m_btnStopRepeat"));
    EXPECT_TRUE(enabled("m_btnOpen"));
    EXPECT_EQ(dlg->focusWidget(), named("m_comboPort"));
    EXPECT_EQ(dlg->registerSize(), 2);
    // No command has been typed yet, so the frame to send is empty.
    EXPECT_EQ(dlg->txLength(), 0);
    EXPECT_FALSE(dlg->windowIcon().isNull());

    // Counts the direct children that carry a controlId property, which are the controls built
    // from the dialog's template.
    int controls = 0;
    for (QObject* c : dlg->children())
        controls += c->property("controlId").isValid() ? 1 : 0;
    EXPECT_EQ(controls, 69);
    // Placed in dialog units of the template's font.
    const platform::ui::DialogBaseUnits units = dlg->baseUnits();
    EXPECT_GT(units.x, 0);
    // The expected rectangle is computed from dialog units with the dialog's own base units, so
    // the check holds whatever font those units come from.
    EXPECT_EQ(dlg->control(1014)->geometry(),
              platform::ui::dialogUnitsToPixels(units, 245, 132, 40, 14));
    EXPECT_EQ(dlg->size(), platform::ui::dialogUnitsToPixels(units, 0, 0, 340, 290).size());
    EXPECT_EQ(dlg->pos(), QPoint(0, 0)); // not centred on the screen
    // A box's template height includes its dropped list: the nine rates
    // scroll in theirs, the two data bits fit in it.
    EXPECT_LT(named<QComboBox>("m_comboBaud")->maxVisibleItems(), 9);
    EXPECT_LT(named<QComboBox>("m_comboDelay")->maxVisibleItems(), 10);
    EXPECT_EQ(named<QComboBox>("m_comboDataBits")->maxVisibleItems(), 2);

    // The system menu ends with a separator and then the about item.
    const QList<QAction*> items = dlg->systemMenu()->actions();
    ASSERT_GE(items.size(), 2);
    EXPECT_TRUE(items[items.size() - 2]->isSeparator());
    EXPECT_EQ(items.back()->text(), QStringLiteral("關於 rtucheck(&A)..."));
}

TEST_F(RtuTesterDialog, TabGoesThroughTheControlsInTheTemplatesOrder) {
    // Disabled controls are passed over; the Delay Time box comes last, after Exit.
    const QStringList expected = {
        "m_comboBaud",    "m_comboDataBits", "m_comboParity",       "m_comboStopBits",
        "m_btnOpen",      "m_editCommand",   "m_comboRegisterSize", "m_comboSign",
        "m_editDecimals", "m_btnSend",       "m_btnRepeatSend",     "m_editRepeatSeconds",
        "m_btnReset",     "m_btnExit",       "m_comboDelay",        "m_comboPort",
    };
    // Each Tab is sent to the current focus widget. The walk starts in the port box, where the
    // dialog puts the focus, and its last stop brings the focus back there.
    QStringList visited;
    for (int i = 0; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        // An editable box's typing field stands for the box.
        if (w && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        visited << (w ? w->objectName() : QString());
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(RtuTesterDialog, ReadsTwoRegistersBySizeSignAndDecimals) {
    openCom1();
    EXPECT_EQ(text("m_editMessage"), QStringLiteral("COM1 開啟成功!"));
    EXPECT_EQ(text("m_editPortSetting"), "COM1 9600 8 N 2");
    for (const char* box :
         {"m_comboPort", "m_comboBaud", "m_comboDataBits", "m_comboParity", "m_comboStopBits"})
        EXPECT_FALSE(enabled(box)) << box;
    EXPECT_FALSE(enabled("m_btnOpen"));
    EXPECT_TRUE(enabled("m_btnClose"));
    EXPECT_EQ(dlg->focusWidget(), named("m_editCommand"));

    testgui::typeText(named("m_editCommand"), "010300000002");
    // The CRC field shows the two CRC bytes in the order they are sent, C4 then 0B, as the frame
    // checked at 263 has them.
    EXPECT_EQ(text("m_editCrc"), "C40B");

    // sign and size are item indexes of their boxes, with -1 meaning the sign box is typed over;
    // decimals is the text put in its field.
    struct Case {
        int sign;
        const char* decimals;
        int size;
        QStringList shown;
    };
    // With FFF6 and 0064, unsigned gives 65526 and 100 and signed gives -10. One decimal divides
    // by 10, giving -1 and 10, and two give 655.26 and 1. Size item 1 joins the registers:
    // 0xFFF60064 is 4294312036, and signed it is 4294312036 - 4294967296 = -655260.
    const Case cases[] = {
        {0, "0", 0, {"65526.000", "100.000"}},
        {1, "0", 0, {"-10.000", "100.000"}},
        {1, "1", 0, {"-1.000", "10.000"}},
        {0, "2", 0, {"655.260", " 1.000"}},
        {0, "0", 1, {"4294312036.000"}},
        {1, "0", 1, {"-655260.000"}},
        // Typed over, the box has no selection, and that counts as signed.
        {-1, "0", 0, {"-10.000", "100.000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "sign " << c.sign << " decimals " << c.decimals << " size item " << c.size);
        if (c.sign < 0) {
            testgui::typeInto(named<QComboBox>("m_comboSign"), "Unsign");
            // Enter takes no entry for the typed text: the box stays without one.
            enterIn(named<QComboBox>("m_comboSign"));
        } else
            testgui::choose(named<QComboBox>("m_comboSign"), c.sign);
        named<QLineEdit>("m_editDecimals")->setText(c.decimals);
        testgui::choose(named<QComboBox>("m_comboRegisterSize"), c.size);
        click("m_btnSend");
        // The request frame is the same in every case, because these settings change only how the
        // reply is shown.
        EXPECT_EQ(lastRequest(8), serialtest::bytes({1, 3, 0, 0, 0, 2, 0xC4, 0x0B}));
        // 01 03 04, then the two registers FFF6 and 0064, then the CRC bytes 2B FE.
        EXPECT_EQ(text("m_editReceived"), "010304FFF600642BFE");
        EXPECT_EQ(values(), c.shown);
    }
    // None of these settings raises a prompt.
    EXPECT_EQ(boxes.size(), 0);

    // A size typed over the box is no choice from its list, neither with
    // Enter nor when the focus leaves the box.
    testgui::typeInto(named<QComboBox>("m_comboRegisterSize"), "4");
    enterIn(named<QComboBox>("m_comboRegisterSize"));
    named("m_editCommand")->setFocus();
    // The register size stays at 2, from the last case's choice of item 0.
    EXPECT_EQ(dlg->registerSize(), 2);
    EXPECT_EQ(named<DialogComboBox>("m_comboRegisterSize")->getCurSel(), -1);
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(RtuTesterDialog, OnlyEvenLengthsRebuildTheFrameAndResetKeepsIt) {
    openCom1();
    testgui::typeText(named("m_editCommand"), "0103000000");
    // Ten hex digits make five bytes.
    EXPECT_EQ(dlg->txLength(), 5);
    const QString tenDigitsCrc = text("m_editCrc");
    // With an odd count of digits, the frame and CRC stay as the last even count left them.
    testgui::typeText(named("m_editCommand"), "0");
    EXPECT_EQ(text("m_editCrc"), tenDigitsCrc);
    EXPECT_EQ(dlg->txLength(), 5);
    testgui::typeText(named("m_editCommand"), "1");
    // Twelve digits make 01 03 00 00 00 01, whose CRC bytes are 84 0A.
    EXPECT_EQ(text("m_editCrc"), "840A");
    // A thirteenth digit again changes nothing, and the frame stays six bytes.
    testgui::typeText(named("m_editCommand"), "7");
    EXPECT_EQ(text("m_editCrc"), "840A");
    EXPECT_EQ(dlg->txLength(), 6);

    const serialtest::Bytes frame = serialtest::bytes({1, 3, 0, 0, 0, 1, 0x84, 0x0A});
    click("m_btnSend");
    EXPECT_EQ(lastRequest(8), frame);
    EXPECT_TRUE(text("m_editReceived").startsWith("010302FFF6"));

    // Reset clears the visible fields but keeps the stored frame, so the Send after it still
    // writes 01 03 00 00 00 01 84 0A.
    click("m_btnReset");
    EXPECT_EQ(text("m_editCommand"), "");
    EXPECT_EQ(text("m_editCrc"), "");
    EXPECT_EQ(text("m_editReceived"), "");
    EXPECT_EQ(dlg->focusWidget(), named("m_editCommand"));
    // Clearing the slave's log lets lastRequest see only what the next Send writes.
    slave.clearReceived();
    click("m_btnSend");
    EXPECT_EQ(lastRequest(8), frame);
}

TEST_F(RtuTesterDialog, AnExceptionReplyIsShownWithoutValues) {
    openCom1();
    setCommand("010300000002");
    click("m_btnSend");
    ASSERT_EQ(values().size(), 2);
    // 0x00C8 is register 200.
    setCommand("010300C80001"); // register 200: beyond the slave's 100
    click("m_btnSend");
    // 01 83 02 is function 3 with its high bit set and code 02, followed by the CRC. The dialog
    // shows the bytes but no values.
    EXPECT_EQ(text("m_editReceived"), "018302C0F1");
    EXPECT_TRUE(values().isEmpty());
}

TEST_F(RtuTesterDialog, AWriteFailureShowsItsUnownedBoxAndTheExchangeGoesOn) {
    openCom1();
    setCommand("010300000002");
    slave.disconnect(); // the device goes away
    // Waiting for the master end to close makes the dialog's write fail, rather than race the
    // disconnect.
    ASSERT_TRUE(testgui::waitUntil([&] { return !pty.isMasterOpen(); }, 5000));
    // The box has no owner: Send can be pressed while it is open, and that
    // runs an exchange of its own inside the first one.
    int nested = 0;
    // The first box presses Send again from inside itself, so two boxes are recorded: the outer
    // failure and the nested one.
    boxes.setInsideBox([&](const testgui::RecordedBox&) {
        if (nested++ == 0)
            click("m_btnSend");
    });
    click("m_btnSend");
    ASSERT_EQ(boxes.size(), 2);
    for (const testgui::RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.captionBytes, "GetLastError");
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.icon, platform::ui::MessageIcon::Information);
    }
    // A failed write leaves the reply field and the value labels empty.
    EXPECT_EQ(text("m_editReceived"), "");
    EXPECT_TRUE(values().isEmpty());
}

TEST_F(RtuTesterDialog, SendWithNoPortOpenShowsTheBoxAndMovesNothing) {
    setCommand("010300000002");
    click("m_btnSend");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, kNotOpen);
    EXPECT_EQ(boxes.last().caption, QStringLiteral("錯誤"));
    EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::None);
    EXPECT_EQ(boxes.last().owner, dlg.get());
    // Nothing reaches the slave while no port is open.
    EXPECT_EQ(slave.receivedCount(), 0u);
    EXPECT_EQ(text("m_editReceived"), "");

    // The last reply and its values stay as they were.
    openCom1();
    click("m_btnSend");
    click("m_btnClose");
    slave.clearReceived();
    click("m_btnSend");
    EXPECT_EQ(boxes.count(kNotOpen), 2);
    EXPECT_EQ(slave.receivedCount(), 0u);
    EXPECT_EQ(text("m_editReceived"), "010304FFF600642BFE");
    EXPECT_EQ(values(), (QStringList{"65526.000", "100.000"}));
}

TEST_F(RtuTesterDialog, PortSettingsTextsAndClosing) {
    // The setting text shows the parity's first character as typed, so "even" appears as "e" where
    // the default None gives "N".
    testgui::typeInto(named<QComboBox>("m_comboParity"), "even");
    openCom1();
    EXPECT_EQ(text("m_editPortSetting"), "COM1 9600 8 e 2");
    // ports()[0] holds COM1's state and ports()[1] COM2's.
    EXPECT_EQ(dlg->ports()[0].status, PortOpen);

    click("m_btnClose");
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(text("m_editMessage"), QStringLiteral("COM1 關閉成功!"));
    EXPECT_EQ(text("m_editPortSetting"), kNotOpen);
    EXPECT_TRUE(enabled("m_btnOpen"));
    EXPECT_FALSE(enabled("m_btnClose"));
    EXPECT_TRUE(enabled("m_comboBaud"));
    EXPECT_EQ(dlg->ports()[0].status, PortClosed);

    // The port is free again for another program.
    platform::SerialLine other;
    // This open succeeds only if the dialog really released the line on Close.
    EXPECT_TRUE(other.open("COM1"));
}

TEST_F(RtuTesterDialog, OpenCutsTheTypedTextsBeforeReadingThem) {
    // Data bits and stop bits take one character: "78" is 7, "22" is 2.
    testgui::typeInto(named<QComboBox>("m_comboDataBits"), "78");
    testgui::typeInto(named<QComboBox>("m_comboStopBits"), "22");
    openCom1();
    EXPECT_EQ(text("m_editPortSetting"), "COM1 9600 7 N 2");
    platform::LineSettings line;
    ASSERT_TRUE(dlg->ports()[0].handle->getConfig(line));
    EXPECT_EQ(line.dataBits, 7);
    EXPECT_EQ(line.stopBits, platform::StopBits::Two);
    click("m_btnClose");

    // A port text of ten characters is opened under its first nine ...
    serialtest::PtyPair far;
    // Port 100000 maps to this second pty. The name "COM100000" exists there, but "COM100000Z"
    // does not.
    far.mapTo(100000);
    testgui::typeInto(named<QComboBox>("m_comboPort"), "COM100000Z");
    click("m_btnOpen");
    EXPECT_TRUE(dlg->portOpen());
    EXPECT_EQ(text("m_editMessage"), QStringLiteral("COM100000 開啟成功!"));
    EXPECT_EQ(dlg->ports()[0].portName, "COM100000");
    click("m_btnClose");

    // ... but a device path is opened whole: cut, it would name no device.
    const std::string path = "/tmp/rtucheck-test-port-" + std::to_string(::getpid());
    // A symlink in /tmp named after the process id points at the pty's slave. It is removed right
    // after Open, once the line is held.
    ASSERT_EQ(::symlink(pty.slavePath().c_str(), path.c_str()), 0);
    testgui::typeInto(named<QComboBox>("m_comboPort"), QString::fromStdString(path));
    click("m_btnOpen");
    ::unlink(path.c_str());
    EXPECT_TRUE(dlg->portOpen());
    EXPECT_EQ(text("m_editMessage"), QString::fromStdString(path) + QStringLiteral(" 開啟成功!"));
    EXPECT_EQ(dlg->ports()[0].portName, path);
    click("m_btnClose");

    // Nine characters of the baud text: "0000009600" reads as 960, refused.
    testgui::choose(named<QComboBox>("m_comboPort"), 0);
    testgui::typeInto(named<QComboBox>("m_comboBaud"), "0000009600");
    click("m_btnOpen");
    EXPECT_FALSE(dlg->portOpen());
    // The first nine characters "000000960" read as 960, which the line refuses.
    EXPECT_EQ(dlg->ports()[0].baudRate, 960);
    EXPECT_EQ(text("m_editMessage"), QStringLiteral("COM1無法使用(可能被佔用)!"));
}

TEST_F(RtuTesterDialog, APortThatCannotBeOpenedStaysFailedForTheRun) {
    serialtest::PtyPair second;
    second.mapTo(2);
    auto holder = std::make_unique<platform::SerialLine>();
    // Another SerialLine holds COM2 first, so the dialog's open of it fails.
    ASSERT_TRUE(holder->open("COM2"));

    auto* port = named<QComboBox>("m_comboPort");
    testgui::choose(port, 1);
    EXPECT_TRUE(enabled("m_btnOpen"));
    click("m_btnOpen");
    const QString failed = QStringLiteral("COM2無法使用(可能被佔用)!");
    EXPECT_EQ(text("m_editMessage"), failed);
    // After a failure, neither Open nor Close is enabled for that port, while the settings boxes
    // stay usable.
    EXPECT_FALSE(enabled("m_btnOpen"));
    EXPECT_FALSE(enabled("m_btnClose"));
    EXPECT_TRUE(enabled("m_comboBaud"));
    EXPECT_EQ(dlg->ports()[1].status, PortFailed);

    // The failure is kept per port. Choosing COM1 clears the message, and choosing COM2 again
    // shows it, with Open still disabled even though the holder has let go.
    testgui::choose(port, 0);
    EXPECT_TRUE(enabled("m_btnOpen"));
    EXPECT_EQ(text("m_editMessage"), "");
    holder.reset(); // the other program lets go
    testgui::choose(port, 1);
    EXPECT_FALSE(enabled("m_btnOpen"));
    EXPECT_EQ(text("m_editMessage"), failed);

    // A rate the routines refuse fails COM1 the same way.
    testgui::choose(port, 0);
    // 14400 is refused when the port is opened, and this ends as a held port does, with the
    // failure message and no box.
    testgui::typeInto(named<QComboBox>("m_comboBaud"), "14400");
    click("m_btnOpen");
    EXPECT_EQ(text("m_editMessage"), QStringLiteral("COM1無法使用(可能被佔用)!"));
    EXPECT_FALSE(dlg->portOpen());
    EXPECT_EQ(boxes.size(), 0);
}

TEST_F(RtuTesterDialog, RepeatSendChecksTheIntervalFirst) {
    struct Case {
        const char* interval;
        QString prompt; // empty: accepted
        int elapseMs;
    };
    // "00" passes the integer check but is 0, outside 1..10000, and "99999999999" is too large. "
    // 5\t " ignores the blanks and gives 5 s, which is 5000 ms, and "10000", the top of the range,
    // gives 10000000 ms.
    const Case cases[] = {
        {"0", rangePrompt(1, 10000), 0},
        {"abc", kPositive, 0},
        {"-3", kPositive, 0},
        {"", kPositive, 0},
        {"+0", kPositive, 0},
        {"00", rangePrompt(1, 10000), 0}, // a 0 spelt from "0" is a number
        {"99999999999", rangePrompt(1, 10000), 0},
        {"  5\t ", QString(), 5000},
        {"+7", QString(), 7000},
        {"10000", QString(), 10000000},
        // Only the first 31 characters are read.
        {"6                              x", QString(), 6000},
    };
    auto* interval = named<QLineEdit>("m_editRepeatSeconds");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interval);
        boxes.clear();
        interval->setText(c.interval);
        // The focus is moved away so a refusal can be seen to bring it back to the interval box.
        named("m_comboPort")->setFocus();
        // No port is open, yet an accepted interval starts the repeat. Every accepted interval is
        // at least 5 s, so the repeat is stopped before its first tick.
        click("m_btnRepeatSend");
        if (c.prompt.isEmpty()) {
            EXPECT_EQ(boxes.size(), 0);
            EXPECT_TRUE(dlg->repeatRunning());
            EXPECT_EQ(dlg->repeatIntervalMs(), c.elapseMs);
            EXPECT_FALSE(enabled("m_btnSend"));
            EXPECT_FALSE(enabled("m_btnRepeatSend"));
            EXPECT_FALSE(enabled("m_editRepeatSeconds"));
            EXPECT_FALSE(enabled("m_btnReset"));
            EXPECT_TRUE(enabled("m_btnStopRepeat"));
            // Stopping re-enables Repeat Send and disables Stop Repeat again.
            click("m_btnStopRepeat");
            EXPECT_FALSE(dlg->repeatRunning());
            EXPECT_TRUE(enabled("m_btnRepeatSend"));
            EXPECT_FALSE(enabled("m_btnStopRepeat"));
        } else {
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_EQ(boxes.last().text, c.prompt);
            EXPECT_EQ(boxes.last().caption, programName());
            EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::Warning);
            EXPECT_EQ(boxes.last().owner, dlg.get());
            EXPECT_FALSE(dlg->repeatRunning());
            EXPECT_TRUE(enabled("m_btnSend"));
            EXPECT_FALSE(enabled("m_btnStopRepeat"));
            // On a refusal the interval box gets the focus with all its text selected, ready to be
            // typed over.
            EXPECT_EQ(dlg->focusWidget(), interval);
            EXPECT_EQ(interval->selectedText(), interval->text());
        }
    }
}

TEST_F(RtuTesterDialog, BadDecimalsPromptButTheRepeatStarts) {
    named<QLineEdit>("m_editDecimals")->setText("200");
    // The decimals prompt does not stop the repeat. It still starts, and the focus ends in the
    // decimals box.
    click("m_btnRepeatSend");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, rangePrompt(0, 100));
    EXPECT_TRUE(dlg->repeatRunning());
    EXPECT_EQ(dlg->focusWidget(), named("m_editDecimals"));
}

TEST_F(RtuTesterDialog, DecimalsOutOfRangePromptAtTheSendAndAtEveryValue) {
    openCom1();
    setCommand("010300000002");
    named<QLineEdit>("m_editDecimals")->setText("200");
    click("m_btnSend");
    // The value stays stored, is written back and fails again for each value.
    EXPECT_EQ(boxes.count(rangePrompt(0, 100)), 3);
    // Each value is shown as zero while the decimals are refused.
    EXPECT_EQ(values(), (QStringList{" 0.000", " 0.000"}));
    EXPECT_EQ(text("m_editDecimals"), "200");
}

TEST_F(RtuTesterDialog, TypingACommandReadsTheNumberFieldsToo) {
    named<QLineEdit>("m_editRepeatSeconds")->setText("abc");
    // Every keystroke in the command box reads the number fields too, so the bad interval prompts
    // at the first digit and again at the second.
    testgui::typeText(named("m_editCommand"), "0");
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, kPositive);
    EXPECT_EQ(dlg->focusWidget(), named("m_editRepeatSeconds"));
    testgui::typeText(named("m_editCommand"), "A");
    EXPECT_EQ(boxes.size(), 2);
    // The two digits "0A" still make the one byte 0x0A, despite the prompts.
    EXPECT_EQ(dlg->txLength(), 1);
    EXPECT_EQ(dlg->txFrame()[0], 0x0A);
}

TEST_F(RtuTesterDialog, ARepeatWithNoPortEndsAtItsFirstTickWithOneBox) {
    // The box stays open over several intervals; ticks meanwhile are dropped,
    // and so is one that arrives from inside the box itself.
    boxes.setDwell(2500);
    // A tick delivered by hand while the box is open must be dropped, so that it starts no second
    // exchange or box.
    boxes.setInsideBox([this](const testgui::RecordedBox&) { dlg->OnTimer(1); });
    click("m_btnRepeatSend");
    EXPECT_FALSE(enabled("m_btnSend"));
    // The repeat ends on its own at its first tick, which finds no port.
    ASSERT_TRUE(testgui::waitUntil([&] { return !dlg->repeatRunning(); }, 10000));
    // Another 1.5 s of events shows that no further box follows once the repeat has ended.
    testgui::spin(1500);
    EXPECT_EQ(boxes.count(kNotOpen), 1);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_TRUE(enabled("m_btnSend"));
    EXPECT_TRUE(enabled("m_btnRepeatSend"));
    EXPECT_TRUE(enabled("m_editRepeatSeconds"));
    EXPECT_TRUE(enabled("m_btnReset"));
    EXPECT_FALSE(enabled("m_btnStopRepeat"));
}

TEST_F(RtuTesterDialog, ClosingThePortLetsTheRepeatRunToItsNextTick) {
    openCom1();
    setCommand("010300000001");
    click("m_btnRepeatSend");
    // Two served requests show that the repeat is sending on its own.
    ASSERT_TRUE(testgui::waitUntil([&] { return slave.requestsServed() >= 2; }, 10000));
    EXPECT_EQ(boxes.size(), 0);
    click("m_btnClose");
    // Close does not stop the repeat. Its next tick finds no port, shows one box and ends it.
    EXPECT_TRUE(dlg->repeatRunning());
    ASSERT_TRUE(testgui::waitUntil([&] { return !dlg->repeatRunning(); }, 10000));
    EXPECT_EQ(boxes.count(kNotOpen), 1);
    EXPECT_TRUE(enabled("m_btnRepeatSend"));
    EXPECT_TRUE(enabled("m_btnOpen"));
}

TEST_F(RtuTesterDialog, TheReadFollowsTheChosenDelay) {
    openCom1();
    setCommand("010300000002");
    // The slave answers 600 ms late.
    slave.setFaults({.delayMs = 600});
    auto* delay = named<QComboBox>("m_comboDelay");

    // The read waits out the chosen delay, so this Send takes at least a full second.
    testgui::choose(delay, 9); // 1.0 s: the late reply is in by then
    const auto start = std::chrono::steady_clock::now();
    click("m_btnSend");
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1000));
    EXPECT_EQ(text("m_editReceived"), "010304FFF600642BFE");

    // With 0.1 s the read ends before the late reply comes, so nothing is shown.
    testgui::choose(delay, 0); // 0.1 s: the read is over before it comes
    click("m_btnSend");
    EXPECT_EQ(text("m_editReceived"), "");
    EXPECT_TRUE(values().isEmpty());
    slave.clearFaults();
}

TEST_F(RtuTesterDialog, OnlyExitWithTheFocusEscAndTheCloseBoxEndTheDialog) {
    openCom1(); // ending with a port open shows nothing
    // Enter in the command box leaves the dialog open, while Esc ends it with IDCANCEL.
    QTest::keyClick(named("m_editCommand"), Qt::Key_Return);
    EXPECT_TRUE(dlg->isVisible());
    QTest::keyClick(named("m_editCommand"), Qt::Key_Escape);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), platform::ui::IDCANCEL);
    EXPECT_EQ(boxes.size(), 0);

    // Builds a separate dialog, applies one action and reports whether it ended hidden with
    // IDCANCEL. setResult(0) first keeps an earlier result from passing the check.
    const auto ended = [](const std::function<void(CTesterDlg&)>& act) {
        CTesterDlg other;
        other.create();
        other.setResult(0);
        act(other);
        return !other.isVisible() && other.result() == platform::ui::IDCANCEL;
    };
    // Control 8 is Exit: clicked here, pressed with space in the next case.
    EXPECT_TRUE(ended([](CTesterDlg& d) { testgui::click(d.control(8)); }));
    EXPECT_TRUE(ended([](CTesterDlg& d) {
        d.control(8)->setFocus();
        QTest::keyClick(d.control(8), Qt::Key_Space);
    }));
    EXPECT_TRUE(ended([](CTesterDlg& d) { d.close(); }));
    EXPECT_TRUE(ended([](CTesterDlg& d) { // Esc in an editable box, at the window's focus
        d.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
        d.control(1000)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    }));
    EXPECT_TRUE(ended([](CTesterDlg& d) { // Close of the system menu
        for (QAction* item : d.systemMenu()->actions()) {
            if (item->data().toUInt() == platform::ui::SysCommand::Close)
                item->trigger();
        }
        QCoreApplication::processEvents(); // the command runs after the menu's call
    }));
    // Enter in the baud box leaves the dialog open.
    EXPECT_FALSE(ended([](CTesterDlg& d) {
        QTest::keyClick(d.control(1002), Qt::Key_Return); // Enter in the baud box
    }));
}

// A key goes where the user's focus is: the focused control, or the window.
void keyAtFocus(QWidget* window, Qt::Key key) {
    QWidget* focus = window->focusWidget();
    // When no widget holds the focus, the key goes to the window itself.
    QTest::keyClick(focus ? focus : window, key);
}

TEST_F(RtuTesterDialog, KeysDuringAndAfterARepeatPressNoOtherButton) {
    openCom1();
    setCommand("010300000001");
    auto* repeat = named<QPushButton>("m_btnRepeatSend");
    repeat->setFocus(Qt::TabFocusReason);
    // Space on the focused Repeat Send starts the repeat.
    keyAtFocus(dlg.get(), Qt::Key_Space);
    ASSERT_TRUE(dlg->repeatRunning());
    // The disabled Repeat Send keeps the focus: no other control took it.
    EXPECT_EQ(dlg->focusWidget(), dlg.get());
    // With the focus on the window, neither Enter nor space reaches a default or focused button.
    keyAtFocus(dlg.get(), Qt::Key_Return);
    keyAtFocus(dlg.get(), Qt::Key_Space);
    EXPECT_TRUE(dlg->isVisible()) << "Enter or space ended the dialog";
    EXPECT_TRUE(dlg->repeatRunning());

    // Tab goes on from Repeat Send: past the disabled interval to Stop Repeat.
    keyAtFocus(dlg.get(), Qt::Key_Tab);
    EXPECT_EQ(dlg->focusWidget(), named("m_btnStopRepeat"));
    // Space stops the repeat; Stop Repeat turns disabled and the focus passes back to the window.
    keyAtFocus(dlg.get(), Qt::Key_Space);
    EXPECT_FALSE(dlg->repeatRunning());
    EXPECT_EQ(dlg->focusWidget(), dlg.get());
    // A further space presses nothing, so Reset did not clear the command or its CRC.
    keyAtFocus(dlg.get(), Qt::Key_Space);
    EXPECT_EQ(text("m_editCommand"), "010300000001") << "space pressed Reset";
    EXPECT_EQ(text("m_editCrc"), "840A");
    keyAtFocus(dlg.get(), Qt::Key_Tab);
    EXPECT_EQ(dlg->focusWidget(), named("m_btnReset"));

    // A repeat that its tick ends (no port) gives the focus back to Repeat Send.
    keyAtFocus(dlg.get(), Qt::Key_Tab);
    EXPECT_EQ(dlg->focusWidget(), named("m_btnExit"));
    repeat->setFocus(Qt::TabFocusReason);
    keyAtFocus(dlg.get(), Qt::Key_Space);
    // With the port closed, the next tick ends the repeat.
    dlg->OnClosePort();
    ASSERT_TRUE(testgui::waitUntil([&] { return !dlg->repeatRunning(); }, 5000));
    // The focus returns to the re-enabled Repeat Send.
    EXPECT_EQ(dlg->focusWidget(), repeat);
}

TEST_F(RtuTesterDialog, ACloseRequestWhileAnOwnedBoxIsOpenIsIgnored) {
    int requests = 0;
    boxes.setInsideBox([&](const testgui::RecordedBox& box) {
        // Each box is owned by the dialog, and the dialog is disabled while the box is open, so
        // the close request made then has no effect.
        EXPECT_TRUE(box.ownerDisabled);
        ++requests;
        dlg->close(); // the close box, while the box is open
    });
    click("m_btnSend"); // no port open: the box owned by the dialog
    auto* interval = named<QLineEdit>("m_editRepeatSeconds");
    interval->setText("abc");
    click("m_btnRepeatSend"); // the validation prompt, owned too
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(boxes.texts(), (QStringList{kNotOpen, kPositive}));
    EXPECT_TRUE(dlg->isVisible());
    // Without the hook, a close request ends the dialog normally.
    boxes.setInsideBox({});
    dlg->close();
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(RtuTesterDialog, ARightClickOnTheFreeAreaOpensTheSystemMenu) {
    auto rightClickAt = [&](QPoint at) {
        // The event goes to the child under the point, or to the dialog where there is none, as a
        // real right-click would.
        QWidget* under = dlg->childAt(at) ? dlg->childAt(at) : dlg.get();
        const QPoint global = dlg->mapToGlobal(at);
        QContextMenuEvent e(QContextMenuEvent::Mouse, under->mapFromGlobal(global), global);
        QApplication::sendEvent(under, &e);
        const bool shown = dlg->systemMenu()->isVisible();
        // Hidden after each probe, so the next one starts with the menu closed.
        dlg->systemMenu()->hide();
        return shown;
    };
    const QRect exit = dlg->control(8)->geometry();
    EXPECT_TRUE(rightClickAt(QPoint(4, 4)));                   // the dialog itself
    // Points just left of Exit and Send lie in the dialog's free area.
    EXPECT_TRUE(rightClickAt(exit.topLeft() - QPoint(20, 0))); // beside Exit
    EXPECT_TRUE(rightClickAt(named("m_btnSend")->geometry().topLeft() - QPoint(4, 0)));
    EXPECT_FALSE(rightClickAt(exit.center()));                             // on a button
    EXPECT_FALSE(rightClickAt(named("m_comboPort")->geometry().center())); // on a box
    const QRect label = dlg->control(1035)->geometry();
    EXPECT_FALSE(rightClickAt(label.center())); // on a value field
}

TEST_F(RtuTesterDialog, TheAboutItemOpensTheAboutBoxOverTheDialog) {
    openCom1();
    setCommand("010300000001");
    // The repeat is running when Alt+Space opens the system menu.
    click("m_btnRepeatSend");
    QTest::keyClick(dlg.get(), Qt::Key_Space, Qt::AltModifier);
    EXPECT_TRUE(dlg->systemMenu()->isVisible());
    dlg->systemMenu()->hide();

    bool checked = false;
    QTimer watch; // the command runs once the menu's call has returned
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        // Polls until the about box is the modal widget; checked keeps its checks from running
        // twice.
        if (!about || checked)
            return;
        EXPECT_EQ(about->windowTitle(), QStringLiteral("關於 rtucheck"));
        EXPECT_EQ(child<QLabel>(about, "aboutVersion")->text(), "rtucheck Version 1.0");
        EXPECT_EQ(child<QPushButton>(about, "aboutOk")->text(), QStringLiteral("確定"));
        EXPECT_FALSE(child<QLabel>(about, "aboutIcon")->pixmap().isNull());
        EXPECT_EQ(about->parentWidget(), dlg.get());
        // The repeat goes on sending behind the about box.
        EXPECT_TRUE(testgui::waitUntil([&] { return slave.requestsServed() >= 1; }, 10000));
        checked = true;
        QTest::keyClick(about, Qt::Key_Escape);
    });
    watch.start(20);
    // The last item of the system menu is the about command.
    dlg->systemMenu()->actions().back()->trigger();
    EXPECT_TRUE(testgui::waitUntil([&] { return checked; }, 15000));
    // Esc closed the about box, so no modal widget is left.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// A screen reader meets the open system menu in the dialog, hears the
// command the menu stands on when the key opened it, and chooses one.
TEST_F(RtuTesterDialog, AScreenReaderReadsAndChoosesTheSystemMenusCommands) {
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(dlg.get());
    // Before the menu opens, the dialog's accessible children are its controls; the open menu is
    // added after them as one more child.
    const int controls = window->childCount();
    QTest::keyClick(dlg.get(), Qt::Key_Space, Qt::AltModifier);
    ASSERT_TRUE(dlg->systemMenu()->isVisible());
    ASSERT_EQ(window->childCount(), controls + 1);
    QAccessibleInterface* menu = window->child(controls);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(window->indexOfChild(menu), controls);
    const QStringList items = testgui::childNames(menu);
    // The accessible name drops the '&' that the menu item's text has.
    EXPECT_EQ(items.back(), QStringLiteral("關於 rtucheck(A)..."));
    // The first command that can run: Restore cannot, the window is normal.
    QAccessibleInterface* move = menu->child(items.indexOf(QStringLiteral("移動(M)")));
    // Opened by the key, the menu stands on Move, the first command that can run, while its first
    // item, Restore, is disabled.
    EXPECT_TRUE(move->state().focused);
    EXPECT_TRUE(menu->child(0)->state().disabled);

    QAccessibleInterface* about = menu->child(static_cast<int>(items.size()) - 1);
    ASSERT_NE(about->actionInterface(), nullptr);
    bool shown = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* box = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        if (!box || shown)
            return;
        shown = true;
        EXPECT_FALSE(dlg->systemMenu()->isVisible());
        QTest::keyClick(box, Qt::Key_Escape);
    });
    watch.start(20);
    // The press returns before the box it opens runs: a tool that pressed
    // it is not held until the box is closed.
    about->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // doAction has already returned, and the about box has not appeared yet.
    EXPECT_FALSE(shown);
    EXPECT_TRUE(testgui::waitUntil([&] { return shown; }));
    EXPECT_TRUE(testgui::waitUntil([&] { return !QApplication::activeModalWidget(); }));
    // Once the menu has closed, the dialog's accessible children are back to its controls.
    EXPECT_EQ(window->childCount(), controls); // closed, gone from the dialog

    // Opened by the mouse the menu stands on nothing until the user moves.
    dlg->openSystemMenu(dlg->mapToGlobal(QPoint(4, 4)));
    ASSERT_EQ(window->childCount(), controls + 1);
    // Opened with a point, the menu has no active item until the user moves.
    EXPECT_EQ(dlg->systemMenu()->activeAction(), nullptr);
    dlg->systemMenu()->hide();
}

TEST_F(RtuTesterDialog, TheAboutBoxEndsByEnterEscItsButtonOrItsCloseBox) {
    struct Way {
        const char* name;
        std::function<void(CAboutDlg&)> act;
        int result;
    };
    const Way ways[] = {
        {"Enter", [](CAboutDlg& a) { QTest::keyClick(&a, Qt::Key_Return); }, platform::ui::IDOK},
        {"Esc", [](CAboutDlg& a) { QTest::keyClick(&a, Qt::Key_Escape); }, platform::ui::IDCANCEL},
        {"button", [](CAboutDlg& a) { testgui::click(child<QPushButton>(&a, "aboutOk")); },
         platform::ui::IDOK},
        {"close box", [](CAboutDlg& a) { a.close(); }, platform::ui::IDCANCEL},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        CAboutDlg about(dlg.get());
        // The action runs from a zero-delay timer, which fires inside doModal's event loop once
        // that loop has started.
        QTimer::singleShot(0, &about, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&about));
            // Centred over the main dialog.
            EXPECT_LE(
                (about.frameGeometry().center() - dlg->frameGeometry().center()).manhattanLength(),
                4);
            way.act(about);
        });
        QTimer::singleShot(5000, &about, [&] { about.done(-1); }); // not ended: fail, not hang
        // Enter and the OK button give IDOK; Esc and the close box give IDCANCEL.
        EXPECT_EQ(about.doModal(), way.result);
    }
}

TEST_F(RtuTesterDialog, HelpShowsThatTheHelpCannotBeOpened) {
    // Routes F1 to the application's OnHelp and is cleared afterwards, so later tests run without
    // the handler.
    platform::ui::setHelpHandler([](platform::ui::Dialog& d) { theApp.OnHelp(d); });
    QTest::keyClick(dlg.get(), Qt::Key_F1);
    platform::ui::setHelpHandler({});
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, QStringLiteral("說明開啟失敗."));
    EXPECT_EQ(boxes.last().caption, programName());
    EXPECT_EQ(dlg->helpContextId(), 0x20000u + 102);
}

TEST_F(RtuScriptedReplies, AByteCountOf255ShowsTheFirstTwentyValues) {
    // The byte count claims 255 data bytes, but only 60 follow: the bytes 0 to 59.
    serialtest::Bytes reply = serialtest::bytes({1, 3, 255});
    for (int i = 0; i < 60; ++i)
        reply.push_back(static_cast<std::uint8_t>(i));
    setAnswer(reply);
    click("m_btnSend");
    const QStringList shown = values();
    // Twenty values are shown, although the byte count claims far more.
    ASSERT_EQ(shown.size(), 20);
    EXPECT_EQ(shown[0], " 1.000");
    // Value 19 is built from bytes 38 and 39: 38 * 256 + 39 = 9767. Value 0 is 0 * 256 + 1 = 1.
    EXPECT_EQ(shown[19], "9767.000"); // bytes 38 and 39 of the data
}

TEST_F(RtuScriptedReplies, AReplySplitOverTwoReadsIsShownInTwoParts) {
    setAnswer(serialtest::bytes({1, 3, 4, 0xFF}));
    click("m_btnSend");
    // The first read gets only 01 03 04 FF.
    EXPECT_EQ(text("m_editReceived"), "010304FF");
    // The copy holds a zero byte behind the four, then what was there before.
    EXPECT_EQ(values(), (QStringList{"65280.000", " 0.000"}));

    // The rest of the frame arrives late and stays unread until the next exchange.
    device.send(serialtest::bytes({0xF6, 0x00, 0x64, 0x2B, 0xFE}));
    ASSERT_TRUE(device.waitUntilSent(2000));
    click("m_btnSend");
    // The next Send first reads the five leftover bytes, then the scripted answer's four.
    EXPECT_EQ(text("m_editReceived"), "F600642BFE010304FF");
    EXPECT_TRUE(values().isEmpty()); // F6 00 is not the request's address and function
}

TEST_F(RtuScriptedReplies, A130ByteReplyComesInOverTwoExchanges) {
    serialtest::Bytes reply;
    for (int i = 0; i < 130; ++i)
        reply.push_back(static_cast<std::uint8_t>(i));
    setAnswer(reply);
    // One exchange shows 100 bytes, 0x00 to 0x63, which take 200 hex digits.
    click("m_btnSend");
    const QString first = text("m_editReceived");
    EXPECT_EQ(first.size(), 200);
    EXPECT_TRUE(first.startsWith("000102"));
    EXPECT_TRUE(first.endsWith("6263"));
    click("m_btnSend");
    // The next exchange starts with the 30 bytes left, 0x64 to 0x81, which take 60 digits, and
    // then shows the new reply from 000102 on.
    EXPECT_TRUE(text("m_editReceived").startsWith("646566"));
    EXPECT_EQ(text("m_editReceived").mid(60, 6), "000102");
}

TEST(RtuTesterApplication, RunsTheDialogModallyAndEndsWithExitCodeZero) {
    testgui::MessageRecorder boxes;
    bool ran = false;
    // Runs on the first turn of the event loop, once the application shows the dialog modally, and
    // ends it with F1 and then Esc.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<CTesterDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(theApp.m_pMainWnd, dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
        QTest::keyClick(dialog, Qt::Key_F1);
        QTest::keyClick(dialog, Qt::Key_Escape);
        ran = true;
    });
    // runApplication returns only after the dialog has ended; its exit code must be 0.
    EXPECT_EQ(runApplication(theApp), 0);
    EXPECT_TRUE(ran);
    // This test has no fixture to set Cp950, so the application must have set it. The test puts
    // Cp936 back at the end.
    EXPECT_EQ(platform::defaultCodePage(), platform::CodePage::Cp950);
    // m_pMainWnd is cleared once the dialog has ended.
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    ASSERT_EQ(boxes.size(), 1);
    // F1 produced the single box, while Esc ended the dialog without one.
    EXPECT_EQ(boxes.last().text, QStringLiteral("說明開啟失敗."));
    EXPECT_EQ(boxes.last().caption, programName());
    platform::setDefaultCodePage(platform::CodePage::Cp936);
}
