// The serial monitor's main window, driven offscreen with COM1 on a
// pseudo-terminal and message boxes recorded.
#include "portlook/about.h"
#include "portlook/commmain.h"

#include "comm/comport.h"
#include "gui/accessibility.h"
#include "gui/consolewindowtest.h"
#include "gui/linewatch.h"
#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "pty/ptypair.h"
#include "richedit/richedit.h"
#include "serial/modbusslave.h"
#include "ui/application.h"
#include "ui/editmenu.h"
#include "ui/filedialogs.h"
#include "ui/finddialog.h"
#include "ui/lamp.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

using platform::ansi;
using serialtest::Bytes;
using testgui::click;
using testgui::crlfLines;
using testgui::setChecked;
using testgui::u;
using testgui::waitUntil;

// The form, pty, boxes, dir, panel, deviceSends, start and the settings helpers used below come
// from the shared console-window fixture; the helpers here only shorten steps the tests repeat.
class MainForm : public testgui::ConsoleWindowTest<portlook::TMainForm, portlook::TAboutBox> {
protected:
    // The second argument is the caption that the window title and every recorded box are checked
    // against, as at 614 and 852.
    MainForm() : ConsoleWindowTest("portlook", "TRAVO串口通信控制器") {}

    // The UTF-8 literal is converted first, so the area holds code page 936 bytes, the same bytes
    // the line later carries (compare 577).
    void sendArea(const char* utf8) { form->SendMemo->setText(ansi(utf8)); }
    // Returns at most n bytes, whatever arrived within 3000 ms; asking for one byte more than
    // expected and getting the exact size, as at 564 and 581, shows nothing extra went out.
    Bytes sent(std::size_t n) { return pty.readExactly(n, 3000); }
    // The rich edit's text, converted for comparison with u(...) strings.
    QString view(platform::RichEdit* edit) { return platform::toQString(edit->text()); }
    // Sends a register read of n registers in hexadecimal mode.
    void requestRegisters(const char* request, std::size_t frameBytes) {
        // Hexadecimal mode makes the area parse as a frame, and the form appends a two-byte CRC,
        // so frameBytes is the typed byte count plus 2: six bytes typed give 8.
        setChecked(form->CB_hexSend, true);
        sendArea(request);
        click(form->Btn_Send);
        ASSERT_EQ(sent(frameBytes).size(), frameBytes);
        // Resetting after the request zeroes the panels, so the running receive totals passed to
        // deviceSends start from the reply's own length; the register count taken from the request
        // survives the reset.
        click(form->Btn_CountReset);
    }
};

// ------------------------------------------------------------ send path

TEST_F(MainForm, HexadecimalSendsPutTheFrameWithItsCrcOnTheLine) {
    struct Case {
        const char* area;
        Bytes line;
        std::uint16_t requestParamCount;
        std::int32_t txCount;
    };
    // The expected TxCount is the area's length without spaces or line breaks: "01 03 00 00 00 01"
    // is 17 characters less 5 spaces, giving 12, while the comma form keeps all 17.
    // RequestParamCount is the last two frame bytes: 00 0a gives 10.
    const Case cases[] = {
        {"01 03 00 00 00 01", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, 1, 12},
        {"01 06 00 01 00 03", {0x01, 0x06, 0x00, 0x01, 0x00, 0x03, 0x98, 0x0B}, 3, 12},
        {"01,03,00,00,00,01", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, 1, 17},
        {"01 03 00 00 00 0a", {0x01, 0x03, 0x00, 0x00, 0x00, 0x0A, 0xC5, 0xCD}, 10, 12},
        {"", {0xFF, 0xFF}, 0, 0},
        {"01 03 00 00 00 0", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x98}, 0, 11},
        {"01 03\r\n00 00 00 01", {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}, 1, 12},
    };
    start();
    ASSERT_TRUE(form->ComPort1->isOpen());
    setChecked(form->CB_hexSend, true);
    setChecked(form->CB_AddCenter, true); // no effect in hexadecimal mode
    for (const Case& c : cases) {
        // Resetting before each case makes TxCount and panel 1 per case, not cumulative.
        click(form->Btn_CountReset);
        sendArea(c.area);
        click(form->Btn_Send);
        EXPECT_EQ(sent(c.line.size()), c.line) << c.area;
        EXPECT_EQ(form->state.RequestParamCount, c.requestParamCount) << c.area;
        EXPECT_EQ(form->state.TxCount, c.txCount) << c.area;
        // Panel 1 shows the same number the state holds.
        EXPECT_EQ(panel(1), u("发送：") + QString::number(c.txCount));
    }
    // Twenty-three bytes typed go out as 25.
    sendArea(std::string(46, '7').c_str());
    click(form->Btn_Send);
    // Asking for 26 bytes and getting 25 shows the 23 data bytes plus CRC and nothing beyond.
    EXPECT_EQ(sent(26).size(), 25u);
    // None of the cases, not even the empty or half-typed areas, raises a box.
    EXPECT_EQ(boxes.size(), 0);
}

TEST_F(MainForm, TextSendsGoOutUnchangedAndKeepTheRegisterCount) {
    start();
    setChecked(form->CB_hexSend, true);
    sendArea("01 03 00 00 00 02");
    // The hex send sets RequestParamCount to 2; the text sends below must leave it there (589).
    click(form->Btn_Send);
    sent(8);
    setChecked(form->CB_hexSend, false);
    click(form->Btn_CountReset);
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyz中文";
    ASSERT_EQ(ansi(forty).size(), 40u); // bytes in code page 936
    sendArea(forty.c_str());
    click(form->Btn_Send);
    const std::string bytes = ansi(forty);
    // Forty bytes go out unchanged; a request for 41 proves no terminator was added without
    // AddCenter.
    EXPECT_EQ(sent(41), Bytes(bytes.begin(), bytes.end()));
    EXPECT_EQ(form->state.TxCount, 40);
    setChecked(form->CB_AddCenter, true);
    setChecked(form->CB_ShowSend, true);
    click(form->Btn_Send);
    // With AddCenter ticked a single carriage return follows the text: 41 bytes.
    const std::string withCr = bytes + "\r";
    EXPECT_EQ(sent(42), Bytes(withCr.begin(), withCr.end()));
    // 40 from the first text send plus 41 from the second.
    EXPECT_EQ(form->state.TxCount, 81);
    EXPECT_EQ(form->state.RequestParamCount, 2);
    // After this send, with both boxes ticked, the area is empty.
    EXPECT_EQ(form->SendMemo->text(), "");
}

TEST_F(MainForm, AClosedPortRefusesTheSendAndStopsAutoSend) {
    start();
    ASSERT_TRUE(form->ComPort1->isOpen());
    // A baud text that is no number makes the re-open fail and leaves the
    // port closed.
    testgui::typeInto(form->CB_Baud, "fast");
    // Reset re-opens with the box contents; the unparsable baud makes that open fail.
    click(form->Btn_Reset);
    EXPECT_EQ(boxes.count(u("串口不存在或被占用。")), 1);
    EXPECT_FALSE(form->ComPort1->isOpen());
    // The lamp turns red at once, without waiting for the state timer.
    EXPECT_EQ(form->Shape_ComState->color(), QColor(255, 0, 0));

    form->Memo_Show->setText("old");
    form->re_dec->setText("old");
    // A 50 ms interval makes auto send tick quickly once ticked.
    form->Edt_Interval->setText("50");
    setChecked(form->CB_AutoSend, true);
    setChecked(form->CB_hexSend, true);
    sendArea("01 03 00 00 00 05");
    // The first tick meets the closed port and raises the box.
    ASSERT_TRUE(waitUntil([&] { return boxes.count(u("串口未打开。")) == 1; }, 3000));
    // 300 ms is six more intervals; a single box afterwards shows that auto send was switched off,
    // not merely failing each tick.
    testgui::spin(300);
    EXPECT_EQ(boxes.count(u("串口未打开。")), 1);
    EXPECT_FALSE(form->CB_AutoSend->isChecked());
    EXPECT_EQ(boxes.last().caption, u("TRAVO串口通信控制器"));
    // The refused send still cleared both views and left the counts at zero.
    EXPECT_EQ(form->Memo_Show->text(), "");
    EXPECT_EQ(form->re_dec->text(), "");
    EXPECT_EQ(form->state.TxCount, 0);
    EXPECT_EQ(form->state.RequestParamCount, 0);
    // Nothing reached the line.
    EXPECT_EQ(pty.readFor(100), Bytes{});
}

TEST_F(MainForm, APortLostDuringASendStopsItAtThatChunkWithTheComponentsError) {
    start();
    sendArea(std::string(64, 'n').c_str()); // four chunks
    setChecked(form->CB_ShowSend, true);
    // While the first chunk's wait handles messages, a selection moves the
    // port to one that is not there.
    QTimer::singleShot(0, form.get(), [&] { testgui::choose(form->CB_ComNum, 3); });
    click(form->Btn_Send);
    // Only the first 16-byte chunk got out; the remaining three were never written.
    EXPECT_EQ(pty.readFor(300), serialtest::bytes(std::string(16, 'n')));
    // Two boxes: first the failed re-open, then the send's own error with an error icon.
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes.boxes()[0].text, u("串口不存在或被占用。"));
    EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::Error);
    // The aborted send counts nothing.
    EXPECT_EQ(form->state.TxCount, 0);
    EXPECT_EQ(panel(1), u("发送：0"));
    EXPECT_EQ(form->SendMemo->text(), std::string(64, 'n')); // step 7 never ran
    // The send depth unwinds to zero after the error.
    EXPECT_EQ(form->state.sendDepth, 0);
}

// ------------------------------------------------------------ receive path

TEST_F(MainForm, ARegisterReplyIsShownCountedAndDecoded) {
    start();
    setChecked(form->CB_HexGet, true);
    requestRegisters("01 03 00 00 00 02", 8);
    // The second argument is the running receive total the helper waits for. 0x1234 = 4660 and
    // 0xFFFE = 65534.
    deviceSends({0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFE, 0x7E, 0xF5}, 9);
    EXPECT_EQ(view(form->Memo_Show), "01 03 04 12 34 FF FE 7E F5 ");
    EXPECT_EQ(panel(2), u("接收：9"));
    EXPECT_EQ(view(form->re_dec), u("第1个参数=4660\r\n第2个参数=65534"));

    // Two replies in one event: one decode, of the first; the second goes
    // with the accumulator. Lines are numbered again from 1.
    const Bytes second{0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00};
    // Both replies arrive in one read: 9 + 18 = 27 bytes received in all.
    deviceSends({0x01, 0x03, 0x04, 0x00, 0x07, 0x00, 0x08, 0x00, 0x00,  // first
                 0x01, 0x03, 0x04, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00}, // second
                27);
    // After that event the accumulator is empty, not holding the second reply.
    EXPECT_EQ(form->state.reply.FrameByteCount(), 0);
    // 27 + 9 = 36; with the accumulator at zero this reply alone decodes to 1 and 2.
    deviceSends(second, 36);
    // Each decode appends its lines to the earlier ones, numbering from 1 each time.
    EXPECT_EQ(view(form->re_dec), u("第1个参数=4660\r\n第2个参数=65534\r\n第1个参数=7\r\n"
                                    "第2个参数=8\r\n第1个参数=1\r\n第2个参数=2"));
}

TEST_F(MainForm, TheVirtualModbusDeviceAnswersARegisterRead) {
    // The slave answers on the pty, so no deviceSends is needed.
    serialtest::ModbusSlave slave(pty);
    // The same register values as the reply recorded at 646, so the slave's answer must produce
    // the same bytes.
    slave.setRegister(0, 0x1234);
    slave.setRegister(1, 0xFFFE);
    slave.start();
    start();
    setChecked(form->CB_HexGet, true);
    setChecked(form->CB_hexSend, true);
    sendArea("01 03 00 00 00 02");
    click(form->Btn_Send);
    // The reply arrives on its own; the test waits for both decoded lines.
    ASSERT_TRUE(waitUntil([&] { return form->re_dec->lineCount() == 2; }));
    EXPECT_EQ(view(form->Memo_Show), "01 03 04 12 34 FF FE 7E F5 ");
    EXPECT_EQ(view(form->re_dec), u("第1个参数=4660\r\n第2个参数=65534"));
    // The form's request passed the slave's frame check.
    EXPECT_EQ(slave.badFrames(), 0);
}

TEST_F(MainForm, ARepliesSplitOverEventsDecodesAfterTheLastAndShowsByMode) {
    start();
    setChecked(form->CB_HexGet, true);
    for (bool lineByLine : {false, true}) {
        // The same split reply is checked with the running display and with line-by-line display.
        setChecked(form->CB_Show, lineByLine);
        requestRegisters("01 03 00 00 00 02", 8);
        deviceSends({0x01, 0x03, 0x04, 0x12}, 4);
        // Four of nine bytes received: nothing is decoded yet.
        EXPECT_EQ(form->re_dec->lineCount(), 0);
        deviceSends({0x34, 0xFF, 0xFE, 0x7E, 0xF5}, 9);
        // Line-by-line puts a CRLF between the two events; the running display joins them.
        EXPECT_EQ(view(form->Memo_Show),
                  lineByLine ? "01 03 04 12 \r\n34 FF FE 7E F5 " : "01 03 04 12 34 FF FE 7E F5 ");
        EXPECT_EQ(form->re_dec->lineCount(), 2);
    }
}

TEST_F(MainForm, AStrayByteOrNoRegisterReadMeansNoValues) {
    start();
    setChecked(form->CB_HexGet, true);
    requestRegisters("01 03 00 00 00 02", 8);
    // A lone byte before the reply shifts the accumulator off the frame boundary.
    deviceSends({0x00}, 1);
    const Bytes reply{0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFE, 0x7E, 0xF5};
    // 1 + 9 = 10 bytes received; the misaligned reply does not decode.
    deviceSends(reply, 10);
    deviceSends(reply, 19);
    EXPECT_EQ(form->re_dec->lineCount(), 0);
    // All 19 bytes are still held, and none decoded.
    EXPECT_EQ(form->state.reply.FrameByteCount(), 19);

    // A request of another length sets the count to 0: replies are thrown
    // away at every multiple of 5 and nothing is decoded.
    requestRegisters("01 03 00 00 00 01 00", 9);
    // Five bytes land on a multiple of 5 and are discarded.
    deviceSends({1, 3, 2, 0, 5}, 5);
    EXPECT_EQ(form->re_dec->lineCount(), 0);
}

TEST_F(MainForm, StopShowHidesTheBytesButCountingAndDecodingGoOn) {
    start();
    setChecked(form->CB_HexGet, true);
    setChecked(form->CB_StopShow, true);
    requestRegisters("01 03 00 00 00 01", 8);
    // Seven bytes: address, function, byte count 2, register 0xFFFE and the CRC.
    deviceSends({0x01, 0x03, 0x02, 0xFF, 0xFE, 0x38, 0x74}, 7);
    // StopShow hides the bytes while counting and decoding still run.
    EXPECT_EQ(form->Memo_Show->text(), "");
    EXPECT_EQ(view(form->re_dec), u("第1个参数=65534"));
    // Raw display: bytes are shown as characters and never decode.
    setChecked(form->CB_StopShow, false);
    setChecked(form->CB_HexGet, false);
    // The view is cleared so the raw display starts from empty.
    click(form->Btn_ClearView);
    // 7 earlier bytes plus 7 raw ones make the running total 14.
    deviceSends({'o', 'k', 0x00, 0xFF, 'A', 'B', 'C'}, 14);
    EXPECT_TRUE(view(form->Memo_Show).startsWith("ok"));
    EXPECT_EQ(form->re_dec->lineCount(), 0);
    EXPECT_EQ(panel(1), u("发送：0")); // the clear left the panels alone
    EXPECT_EQ(panel(2), u("接收：14"));
}

TEST_F(MainForm, ChineseTextSplitOverEventsShowsJoinedOnTheRunningLineAndLineByLineKeepsEvents) {
    start();
    const std::string text = ansi("中文测试") + "\xB6" + "0" + ansi("温度OK");
    for (bool lineByLine : {false, true}) {
        setChecked(form->CB_Show, lineByLine);
        click(form->Btn_ClearView);
        // The receive count carries over from the first pass, so the running total starts from the
        // state's value.
        std::int32_t rx = form->state.RxCount;
        // A lead byte at the end of each event but the last.
        const std::size_t cuts[] = {3, 8, 11, 13, text.size()};
        std::size_t at = 0;
        std::vector<std::string> events;
        for (std::size_t cut : cuts) {
            events.push_back(text.substr(at, cut - at));
            // The running total the helper waits for after each event.
            rx += static_cast<std::int32_t>(cut - at);
            deviceSends(serialtest::bytes(events.back()), rx);
            at = cut;
        }
        if (!lineByLine) {
            // The running display holds the whole text as one, and it survives an RTF save and
            // reload.
            EXPECT_EQ(form->Memo_Show->logicalText(), platform::toQString(text));
            const QString path = dir.filePath("joined.rtf");
            form->Memo_Show->saveToFile(path);
            platform::RichEdit saved;
            saved.loadFromFile(path);
            EXPECT_EQ(saved.logicalText(), platform::toQString(text));
        } else {
            // Line-by-line keeps each of the five events on its own line.
            ASSERT_EQ(form->Memo_Show->lineCount(), 5);
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(form->Memo_Show->logicalText().section('\n', i, i),
                          platform::toQString(events[std::size_t(i)]));
        }
    }
}

// ------------------------------------------------------------ port set-up

TEST_F(MainForm, EverySelectionReopensThePortAndTheLampFollowsAtTheTick) {
    start();
    ASSERT_TRUE(form->ComPort1->isOpen());
    // The lamp turns green only once the state timer has ticked.
    ASSERT_TRUE(waitUntil([&] { return form->Shape_ComState->color() == QColor(0, 255, 0); }));
    EXPECT_EQ(panel(3), u("版本号：V1.22"));
    EXPECT_FALSE(panel(0).isEmpty());
    testgui::choose(form->CB_ComNum, 0); // the item already selected
    EXPECT_TRUE(form->ComPort1->isOpen());
    // Choosing the same item re-opens the port, and the lamp drops to red until the next tick.
    EXPECT_EQ(form->Shape_ComState->color(), QColor(255, 0, 0));
    EXPECT_TRUE(waitUntil([&] { return form->Shape_ComState->color() == QColor(0, 255, 0); }));

    // Typing an item's text selects nothing and re-opens nothing, also on
    // Enter or when the box loses the focus.
    testgui::typeInto(form->CB_ComNum, "Com3");
    // Return in the edit part commits nothing either.
    testgui::pressKey(form->CB_ComNum->lineEdit(), Qt::Key_Return);
    testgui::typeInto(form->CB_Baud, "19200");
    form->CB_Baud->setFocus();
    form->Btn_Reset->setFocus();
    EXPECT_EQ(form->CB_ComNum->currentIndex(), 0);
    // Index 6 is 9600, the default stored as Baud=6 in the settings file.
    EXPECT_EQ(form->CB_Baud->currentIndex(), 6);
    EXPECT_EQ(form->Shape_ComState->color(), QColor(0, 255, 0));
    // The typed 19200 was not applied.
    EXPECT_EQ(form->ComPort1->baud(), 9600);
    testgui::choose(form->CB_ComNum, 0);

    // A typed baud is taken when Reset re-opens the port.
    testgui::typeInto(form->CB_Baud, "14400");
    click(form->Btn_Reset);
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_EQ(form->ComPort1->baud(), 14400);
    testgui::choose(form->CB_Parity, 1);
    // Index 1 of the parity list opens with Mark.
    EXPECT_EQ(form->ComPort1->parity(), platform::Parity::Mark);
    // No parity selected opens with None.
    form->CB_Parity->setCurrentIndex(-1);
    click(form->Btn_Reset);
    EXPECT_EQ(form->ComPort1->parity(), platform::Parity::None);
    EXPECT_EQ(boxes.size(), 0);
}

TEST_F(MainForm, APortThatCannotOpenShowsOneMessage) {
    start();
    // Another program holds the port.
    platform::ComPort other;
    // A second component mapped through COM2_DEVICE to the same pty holds it; the form's port
    // closes first so that one can open.
    other.setComNumber(2);
    setenv("COM2_DEVICE", pty.slavePath().c_str(), 1);
    form->ComPort1->setOpen(false);
    other.setOpen(true);
    // Re-opening COM1 now fails and shows one box.
    testgui::choose(form->CB_ComNum, 0);
    EXPECT_EQ(boxes.count(u("串口不存在或被占用。")), 1);
    EXPECT_FALSE(form->ComPort1->isOpen());
    // 700 ms lets the state timer tick; the lamp stays red because the port stayed closed.
    testgui::spin(700);
    EXPECT_EQ(form->Shape_ComState->color(), QColor(255, 0, 0));
    // The other holder and the mapping are released so later steps can open the pty.
    other.setOpen(false);
    unsetenv("COM2_DEVICE");

    // No port selected: the component asks; Cancel fails the open.
    int asked = 0;
    std::optional<std::string> answer;
    // With no port selected the component calls this prompt; a null answer acts as Cancel.
    platform::ComPort::setPortPrompt([&] {
        ++asked;
        return answer;
    });
    form->CB_ComNum->setCurrentIndex(-1);
    click(form->Btn_Reset);
    EXPECT_EQ(asked, 1);
    // The cancelled prompt fails the open with the same box, now the second.
    EXPECT_EQ(boxes.count(u("串口不存在或被占用。")), 2);
    // Answering with the pty's path lets the next open succeed.
    answer = pty.slavePath();
    click(form->Btn_Reset);
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(form->ComPort1->isOpen());
}

TEST_F(MainForm, CountResetKeepsAReplyInProgress) {
    start();
    setChecked(form->CB_HexGet, true);
    requestRegisters("01 03 00 00 00 01", 8);
    // Three bytes of a five-plus-CRC reply arrive before the reset.
    deviceSends({0x01, 0x03, 0x02}, 3);
    click(form->Btn_CountReset);
    EXPECT_EQ(panel(1), u("发送：0"));
    EXPECT_EQ(panel(2), u("接收：0"));
    // The remaining four complete the frame 01 03 02 12 34 + CRC, decoded as 4660, so the reset
    // did not clear the accumulator.
    deviceSends({0x12, 0x34, 0xB5, 0x33}, 4);
    EXPECT_EQ(view(form->re_dec), u("第1个参数=4660"));
}

// ------------------------------------------------------------ settings file

TEST_F(MainForm, WithoutASettingsFileTheDefaultsApplyAndCloseWritesEveryKey) {
    start();
    // With no file the window opens at 100,100 at its minimum 670 by 490.
    EXPECT_EQ(form->outerBounds(), QRect(100, 100, 670, 490));
    EXPECT_EQ(platform::toQString(form->caption()), u("TRAVO串口通信控制器"));
    // Only the Clear box starts ticked.
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        EXPECT_EQ(box->isChecked(), box == form->CB_Clear) << box->objectName().toStdString();
    QStringList texts;
    for (QComboBox* box :
         {form->CB_ComNum, form->CB_Baud, form->CB_Parity, form->CB_DataBits, form->CB_StopBits})
        texts << box->currentText();
    EXPECT_EQ(texts, QStringList({"Com1", "9600", "pNone", "8", "1"}));
    EXPECT_EQ(form->Edt_Interval->text(), "1000");
    EXPECT_TRUE(form->ComPort1->isOpen());
    // Close returns true once every key was written.
    EXPECT_TRUE(form->close());
    const QString written = settingsText();
    // The keys in the order the close writes them, each section header first.
    EXPECT_EQ(
        settingsKeys(),
        QStringList({"[Form]",      "Top",     "Left",     "Width",     "Height",    "Caption",
                     "[parameter]", "InitMax", "HexGet",   "EnterSend", "AddCenter", "ShowSend",
                     "StopShow",    "Clear",   "Show",     "hexSend",   "Interval",  "ComNum",
                     "Baud",        "Parity",  "DataBits", "StopBits"}));
    EXPECT_TRUE(written.contains("Clear=1"));
    // The baud is stored as its list index, 6 for 9600.
    EXPECT_TRUE(written.contains("Baud=6"));
}

// The file a close writes, to the byte, and what the next start makes of it:
// first with no file at all, then over a file that holds only the window's
// rectangle and a caption, with every control off its default. The caption
// is the program's title whatever the file said.
TEST_F(MainForm, CloseWritesEveryKeyToTheByteAndTheNextStartReadsThemBack) {
    const std::string caption = "Caption=" + ansi("TRAVO串口通信控制器");
    // The first round changes no control and starts with no file, so the expected file is all
    // defaults.
    expectWrittenAndReadBack(
        {},
        crlfLines(
            {"[Form]",     "Top=100",     "Left=100",  "Width=670",  "Height=490",  caption,
             "",           "[parameter]", "InitMax=0", "HexGet=0",   "EnterSend=0", "AddCenter=0",
             "ShowSend=0", "StopShow=0",  "Clear=1",   "Show=0",     "hexSend=0",   "Interval=1000",
             "ComNum=0",   "Baud=6",      "Parity=2",  "DataBits=3", "StopBits=0"}));
    // The form is destroyed so the next start reads the file written below.
    form.reset();

    writeSettings(
        crlfLines({"[Form]", "Top=20", "Left=30", "Width=680", "Height=500", "Caption=hand made"})
            .c_str());
    // Each control is set off its default before close; the expected file holds those values while
    // the window's rectangle comes from the hand-made file.
    expectWrittenAndReadBack(
        {{"CB_HexGet", 1},
         {"CB_EnterSend", 1},
         {"CB_AddCenter", 1},
         {"CB_ShowSend", 1},
         {"CB_StopShow", 1},
         {"CB_Clear", 0},
         {"CB_Show", 1},
         {"CB_hexSend", 1},
         {"Edt_Interval", 250},
         {"CB_ComNum", 3},
         {"CB_Baud", 10},
         {"CB_Parity", 4},
         {"CB_DataBits", 1},
         {"CB_StopBits", 1}},
        crlfLines(
            {"[Form]",     "Top=20",      "Left=30",   "Width=680",  "Height=500",  caption,
             "",           "[parameter]", "InitMax=0", "HexGet=1",   "EnterSend=1", "AddCenter=1",
             "ShowSend=1", "StopShow=1",  "Clear=0",   "Show=1",     "hexSend=1",   "Interval=250",
             "ComNum=3",   "Baud=10",     "Parity=4",  "DataBits=1", "StopBits=1"}));
}

TEST_F(MainForm, OddStoredValuesReadAsTheProfileRulesSay) {
    // Upper-case section names and lower-case keys still match, and values are read by the number
    // rule.
    writeSettings("[FORM]\r\nCaption=hand made\r\nwidth=800\r\n"
                  "[PARAMETER]\r\nHexGet=true\r\nClear=0\r\nShow=2\r\nhexsend=0x1\r\n"
                  "Interval=0x1F4\r\nBaud=11\r\nComNum=-1\r\nParity=4\r\n");
    start();
    // "true" is not a number, so HexGet falls back to unticked.
    EXPECT_FALSE(form->CB_HexGet->isChecked());
    EXPECT_FALSE(form->CB_Clear->isChecked());
    // Any nonzero number ticks a box: Show=2 ticks Show.
    EXPECT_TRUE(form->CB_Show->isChecked());
    // The lower-case key matches, and 0x1 reads as 1.
    EXPECT_TRUE(form->CB_hexSend->isChecked());
    // 0x1F4 is 500 in hexadecimal.
    EXPECT_EQ(form->Edt_Interval->text(), "500");
    EXPECT_EQ(form->outerBounds().width(), 800);
    // Baud=11 is beyond the list, leaving no item selected and an empty text.
    EXPECT_EQ(form->CB_Baud->currentIndex(), -1);
    EXPECT_EQ(form->CB_Baud->currentText(), "");
    EXPECT_EQ(form->CB_ComNum->currentIndex(), -1);
    EXPECT_EQ(form->CB_ComNum->currentText(), "Com2");
    // Parity index 4 is pSpace.
    EXPECT_EQ(form->CB_Parity->currentText(), "pSpace");
    EXPECT_EQ(platform::toQString(form->caption()), u("TRAVO串口通信控制器"));
    // The empty baud box made the first open fail.
    EXPECT_EQ(boxes.count(u("串口不存在或被占用。")), 1);
}

TEST_F(MainForm, IntervalTextsAreReadByTheNumberRule) {
    // "abc" is not a number and falls back to 1000; leading blanks before 250 are accepted.
    for (const auto& [stored, shown] : {std::pair{"abc", "1000"}, std::pair{"   250", "250"}}) {
        writeSettings((std::string("[parameter]\r\nInterval=") + stored + "\r\n").c_str());
        start();
        EXPECT_EQ(form->Edt_Interval->text(), shown) << stored;
        // Each round starts a new form on the rewritten file.
        form.reset();
    }
}

TEST_F(MainForm, AWindowClosedMaximizedComesBackMaximized) {
    expectMaximizedComesBackMaximized();
}

// The close writes keys in order and stops at the first one it cannot read back as a number.
TEST_F(MainForm, ACloseWithABadIntervalStopsAtThatKeyAndKeepsTheWindowOpen) {
    writeSettings("[parameter]\r\nComNum=3\r\nInterval=700\r\n");
    start(); // COM4 is no port here
    // The failed open of COM4 left a box; it is cleared so only the close's box is counted.
    boxes.clear();
    // Selecting the first port opens Com1, so a complete close writes ComNum=0.
    testgui::choose(form->CB_ComNum, 0);
    form->Edt_Interval->clear();
    // An empty interval makes close return false and the window stays up.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, u("'' 不是一个有效的整形值."));
    EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::Error);
    // hexSend comes before Interval in the file and was written; Interval and ComNum come after
    // and keep the values written by hand.
    QString written = settingsText();
    EXPECT_TRUE(written.contains("hexSend=0"));
    EXPECT_TRUE(written.contains("Interval=700"));
    EXPECT_TRUE(written.contains("ComNum=3"));
    form->Edt_Interval->setText("250");
    // With a valid interval the close completes and ComNum is written as 0.
    EXPECT_TRUE(form->close());
    written = settingsText();
    EXPECT_TRUE(written.contains("Interval=250"));
    EXPECT_TRUE(written.contains("ComNum=0"));
}

// ------------------------------------------------------------ window handlers

TEST_F(MainForm, AutoSendSendsAtTheIntervalReadWhenTicked) {
    start();
    setChecked(form->CB_hexSend, true);
    sendArea("01 03 00 00 00 01");
    // The interval is read when auto send is ticked, so it is set first.
    form->Edt_Interval->setText("300");
    QElapsedTimer clock;
    clock.start();
    setChecked(form->CB_AutoSend, true);
    ASSERT_TRUE(waitUntil([&] { return form->state.TxCount == 12; }));
    // The first send waits one interval, 300 ms with some margin, rather than going out at the
    // tick.
    EXPECT_GE(clock.elapsed(), 250);
    // 24 = two sends of 12 counted each.
    ASSERT_TRUE(waitUntil([&] { return form->state.TxCount == 24; }));
    // Two eight-byte frames on the line.
    EXPECT_EQ(sent(16).size(), 16u);
    // Unticked, no tick sends again: over three intervals with the window's
    // loop running, the line stays quiet and nothing more is counted.
    setChecked(form->CB_AutoSend, false);
    // The output buffer is drained before the line is emptied, so no frame sent before unticking
    // is taken for a later one.
    ASSERT_TRUE(waitUntil([&] { return form->ComPort1->outBuffUsed() == 0; }));
    pty.discardInput();
    const std::int32_t unticked = form->state.TxCount;
    EXPECT_EQ(testgui::lineDuring(pty, 1000), Bytes{});
    EXPECT_EQ(form->state.TxCount, unticked);

    form->Edt_Interval->clear();
    setChecked(form->CB_AutoSend, true);
    // Ticking with an empty interval shows the number error; the box stays ticked but the timer
    // stays off.
    EXPECT_EQ(boxes.count(u("'' 不是一个有效的整形值.")), 1);
    EXPECT_TRUE(form->CB_AutoSend->isChecked());
    EXPECT_FALSE(form->Timer_AutoSend->enabled());
}

TEST_F(MainForm, TicksDuringALongSendNestSendsButOnlySoDeep) {
    start();
    sendArea(std::string(64, 'n').c_str()); // four chunks: a send waits at least 80 ms
    // A 1 ms interval makes ticks fall due during every chunk wait of a send.
    form->Edt_Interval->setText("1");
    int deepest = 0;
    // A zero-interval timer samples the send depth between events and keeps its maximum.
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { deepest = std::max(deepest, form->state.sendDepth); });
    probe.start(0);
    setChecked(form->CB_AutoSend, true);
    testgui::spin(1500);
    setChecked(form->CB_AutoSend, false);
    // Nested sends may take long to unwind once ticking stops; up to 20 s is allowed.
    ASSERT_TRUE(waitUntil([&] { return form->state.sendDepth == 0; }, 20000));
    EXPECT_EQ(deepest, portlook::kMaxNestedSends); // sends did nest, so deep and no deeper
    EXPECT_EQ(form->state.TxCount % 64, 0);        // every nested send ran to its end
    EXPECT_GT(form->state.TxCount, 0);
}

TEST_F(MainForm, TheIntervalBoxTakesDigitsAndBackspaceOnly) {
    start();
    form->Edt_Interval->clear();
    // Letters and the minus sign are dropped: "12a-3" leaves "123".
    testgui::typeText(form->Edt_Interval, "12a-3");
    EXPECT_EQ(form->Edt_Interval->text(), "123");
    testgui::pressKey(form->Edt_Interval, Qt::Key_Backspace);
    EXPECT_EQ(form->Edt_Interval->text(), "12");
    testgui::pressKey(form->Edt_Interval, Qt::Key_Home);
    // Home then Delete removes the leading 1 of "12".
    testgui::pressKey(form->Edt_Interval, Qt::Key_Delete);
    EXPECT_EQ(form->Edt_Interval->text(), "2");
    // Through an input method as well: only the digits arrive.
    QInputMethodEvent composed;
    composed.setCommitString(u("5千x0"));
    // Committed text with the cursor at the start inserts "50", giving "502".
    QCoreApplication::sendEvent(form->Edt_Interval, &composed);
    EXPECT_EQ(form->Edt_Interval->text(), "502");
}

TEST_F(MainForm, EnterSendsWhenTickedAndOtherwiseBreaksTheLine) {
    start();
    testgui::typeText(form->SendMemo, "AB");
    testgui::pressKey(form->SendMemo, Qt::Key_Tab); // moves on, types nothing
    EXPECT_EQ(form->SendMemo->text(), "AB");
    form->SendMemo->moveCursor(QTextCursor::End);
    // Without EnterSend, Return at the end inserts CRLF into the area.
    testgui::pressKey(form->SendMemo, Qt::Key_Return);
    EXPECT_EQ(form->SendMemo->text(), "AB\r\n");
    // Nothing reached the line.
    EXPECT_EQ(pty.readFor(100), Bytes{});
    form->SendMemo->setText("AB");
    setChecked(form->CB_EnterSend, true);
    form->SendMemo->moveCursor(QTextCursor::End);
    testgui::pressKey(form->SendMemo, Qt::Key_Return);
    // With EnterSend ticked, Return sends the area and leaves its text as it was.
    EXPECT_EQ(sent(2), serialtest::bytes("AB"));
    EXPECT_EQ(form->SendMemo->text(), "AB");
}

TEST_F(MainForm, SearchFindsCaseSensitivelyWrapsAfterAMissAndOpensOnCtrlF) {
    start();
    form->Memo_Show->setText("AB ab");
    form->FindDialog1->setFindText("ab");
    testgui::pressKey(form->Memo_Show, Qt::Key_F3);
    // The search is case-sensitive, so "AB" at 0 is skipped and "ab" at 3 found.
    EXPECT_EQ(form->Memo_Show->selStart(), 3);
    EXPECT_EQ(form->Memo_Show->selLength(), 2);
    testgui::pressKey(form->Memo_Show, Qt::Key_F3);
    // A miss shows a box and moves the selection to the start, so the next F3 searches from the
    // top.
    EXPECT_EQ(boxes.count(u("没有查到相应数据。")), 1);
    EXPECT_EQ(form->Memo_Show->selStart(), 0);
    EXPECT_EQ(form->Memo_Show->selLength(), 0);
    testgui::pressKey(form->Memo_Show, Qt::Key_F3);
    // After the reset the same search finds the hit at 3 again.
    EXPECT_EQ(form->Memo_Show->selStart(), 3);

    for (auto mods :
         {Qt::ControlModifier | Qt::ShiftModifier, Qt::KeyboardModifiers(Qt::AltModifier)}) {
        // Ctrl+Shift+F and Alt+F do not open the dialog.
        testgui::pressKey(form->Memo_Show, Qt::Key_F, mods);
        EXPECT_FALSE(form->FindDialog1->isVisible());
    }
    // Plain Ctrl+F opens it, searching downward.
    testgui::pressKey(form->Memo_Show, Qt::Key_F, Qt::ControlModifier);
    EXPECT_TRUE(form->FindDialog1->isVisible());
    EXPECT_TRUE(form->FindDialog1->down());
    // The dialog's own button searches on from the hit.
    auto* findText = testgui::child<QLineEdit>(form->FindDialog1, "findText");
    findText->clear();
    testgui::typeText(findText, "B");
    // The caret goes to the start so the dialog's search begins there.
    form->Memo_Show->setSelection(0, 0);
    click(testgui::child<QPushButton>(form->FindDialog1, "findNext"));
    // The first upper-case B is at position 1.
    EXPECT_EQ(form->Memo_Show->selStart(), 1);
    click(testgui::child<QPushButton>(form->FindDialog1, "findNext"));
    // The only other b is lower-case at 4 and does not match: a second miss box.
    EXPECT_EQ(boxes.count(u("没有查到相应数据。")), 2);
}

TEST_F(MainForm, TheEditMenuActsOnTheReceiveView) {
    start();
    form->Memo_Show->setText("01 03");
    form->N4->trigger();
    // All five characters are selected.
    EXPECT_EQ(form->Memo_Show->selLength(), 5);
    form->N2->trigger();
    EXPECT_EQ(form->Memo_Show->text(), "");
    form->N6->trigger();
    EXPECT_EQ(form->Memo_Show->text(), "01 03");
    form->Memo_Show->setSelection(2, 0);
    form->N3->trigger();
    // With the caret at 2 the five characters "01 03" are inserted there: "01" + "01 03" + " 03".
    EXPECT_EQ(form->Memo_Show->text(), "0101 03 03");
    form->Memo_Show->setSelection(0, 2);
    form->N1->trigger();
    form->Memo_Show->setSelection(10, 0);
    form->N3->trigger();
    // The two characters selected at 0 come back at position 10, the end.
    EXPECT_EQ(form->Memo_Show->text(), "0101 03 0301");
    EXPECT_TRUE(form->N5->isSeparator());

    // A right click opens the menu where the mouse is.
    QWidget* area = form->Memo_Show->viewport();
    // A mouse-caused context event at (20,30) in the viewport.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, QPoint(20, 30),
                                 area->mapToGlobal(QPoint(20, 30)));
    QCoreApplication::sendEvent(area, &rightClick);
    ASSERT_TRUE(waitUntil([&] { return form->PopupMenu1->isVisible(); }));
    // The menu opens at the same point in global coordinates.
    EXPECT_EQ(form->PopupMenu1->pos(), area->mapToGlobal(QPoint(20, 30)));
    form->PopupMenu1->close();
}

TEST_F(MainForm, SaveWritesRtfAndLoadReadsTextOrShowsTheFrameworkError) {
    start();
    std::optional<QString> answer = dir.filePath("saved");
    platform::ui::setFileDialogHandler(
        [&](const platform::ui::FileDialogRequest&) { return answer; });
    form->Memo_Show->setText(ansi("01 03 接收"));
    click(form->Btn_SaveView);
    // The answer had no extension; the file on disk ends in .txt.
    QFile saved(dir.filePath("saved.txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The receive view is saved as RTF.
    EXPECT_TRUE(saved.readAll().startsWith("{\\rtf1"));

    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.write("01 03 00 00 00 01\r\n");
    plain.close();
    answer = plain.fileName();
    click(form->Btn_OpenFile);
    // A plain text file loads unchanged, CRLF included.
    EXPECT_EQ(form->SendMemo->text(), "01 03 00 00 00 01\r\n");
    answer = dir.filePath("saved.txt");
    click(form->Btn_OpenFile);
    // Loading the RTF file shows its text, not its markup.
    EXPECT_EQ(view(form->SendMemo), u("01 03 接收"));

    answer = dir.filePath("missing.txt");
    click(form->Btn_OpenFile);
    // The error names the full path; the area keeps its previous text.
    EXPECT_EQ(boxes.count(u("不能打开文件 ") + dir.filePath("missing.txt") + "."), 1);
    EXPECT_EQ(view(form->SendMemo), u("01 03 接收"));
    // A null answer acts as Cancel and loads nothing.
    answer.reset();
    click(form->Btn_OpenFile);
    EXPECT_EQ(view(form->SendMemo), u("01 03 接收"));
}

TEST_F(MainForm, TheWindowNeverGetsSmallerThanItsMinimum) {
    start();
    form->setOuterWidth(400);
    // Widths below 670 are raised to the minimum.
    EXPECT_EQ(form->outerBounds().width(), 670);
    form->setOuterHeight(300);
    EXPECT_EQ(form->outerBounds().height(), 490);
    // Bounds above the minimum are kept exactly.
    form->setOuterBounds(10, 10, 900, 600);
    EXPECT_EQ(form->outerBounds(), QRect(10, 10, 900, 600));
}

TEST_F(MainForm, TheAboutWindowIsModalAndCentred) {
    start();
    bool mainDisabled = false;
    QPoint centre;
    // The callback runs while the about box is showing, so it sees the main window disabled and
    // records the box's centre before closing it.
    testgui::WhenShown closer("AboutBox", [&](QWidget* w) {
        mainDisabled = !form->isEnabled();
        centre = about->outerBounds().center();
        w->close();
    });
    click(form->Btn_About);
    EXPECT_TRUE(closer.done());
    EXPECT_TRUE(mainDisabled);
    // The main window is enabled again after the box closes.
    EXPECT_TRUE(form->isEnabled());
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    // The box centre is within 2 pixels, Manhattan distance, of the screen's available area
    // centre.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 2);
}

// ------------------------------------------------------------ stalled far end and screen readers

TEST_F(MainForm, ASendToAFarEndThatStopsReadingEndsAfterTheStallLimitWithTheWindowAnswering) {
    start();
    // A small output buffer fills in a few chunks.
    form->ComPort1->setOutSize(64);
    click(form->Btn_Reset);
    ASSERT_TRUE(form->ComPort1->isOpen());
    // The far end reads nothing: fill what the driver holds for it.
    const int filler = ::open(pty.slavePath().c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
    ASSERT_GE(filler, 0);
    const std::string block(256, 'f');
    std::size_t held = 0;
    // The driver moves what it holds on to the far end's line buffer a
    // little later, which makes room again: full means full for a while.
    for (int quietRounds = 0; quietRounds < 3;) {
        std::size_t round = 0;
        ssize_t n = 0;
        while ((n = ::write(filler, block.data(), block.size())) > 0)
            round += static_cast<std::size_t>(n);
        // The writes stop only because the queue is full.
        EXPECT_EQ(errno, EAGAIN);
        held += round;
        // Three rounds in a row that take nothing count as full.
        quietRounds = round == 0 ? quietRounds + 1 : 0;
        testgui::spin(50);
    }
    ::close(filler);

    const std::string text(256, 'n'); // sixteen chunks
    sendArea(text.c_str());
    setChecked(form->CB_ShowSend, true);
    // Auto send is on only so its unticking can be checked at 1226.
    form->Edt_Interval->setText("600000"); // on, but no tick within the test
    setChecked(form->CB_AutoSend, true);
    // A second send while the first waits, and a click while both wait.
    QTimer::singleShot(1000, form.get(), [&] { click(form->Btn_Send); });
    bool answered = false;
    QTimer::singleShot(2000, form.get(), [&] {
        setChecked(form->CB_HexGet, true);
        // At 2 s both sends must still be waiting and the click must have taken effect.
        answered = form->state.sendDepth == 2 && form->CB_HexGet->isChecked();
    });
    QElapsedTimer clock;
    clock.start();
    click(form->Btn_Send);
    // The send blocks at least as long as the component's stall limit.
    EXPECT_GE(clock.elapsed(),
              std::chrono::milliseconds(platform::ComPort::kOutputStallLimit).count());
    EXPECT_TRUE(answered);      // a click while the sends waited took effect
    ASSERT_EQ(boxes.size(), 2); // each send stopped with the component's error
    for (const testgui::RecordedBox& box : boxes.boxes()) {
        EXPECT_EQ(box.text, u("串口 COM1 输出缓冲区已满."));
        EXPECT_EQ(box.icon, platform::ui::MessageIcon::Error);
    }
    EXPECT_EQ(form->state.TxCount, 0);
    EXPECT_EQ(panel(1), u("发送：0"));
    EXPECT_EQ(view(form->SendMemo), QString::fromLatin1(text.c_str())); // step 7 never ran
    EXPECT_EQ(form->state.sendDepth, 0);
    EXPECT_FALSE(form->CB_AutoSend->isChecked()); // no tick waits out the stall again

    // When the far end reads again it gets the chunks written before the
    // stop, and nothing after.
    const Bytes arrived = pty.readFor(1000);
    // The far end first receives the filler bytes, then whatever chunks the form got out.
    ASSERT_GT(arrived.size(), held);
    const std::size_t written = arrived.size() - held;
    // The form's part is whole 16-byte chunks and less than the 256 typed.
    EXPECT_EQ(written % 16, 0u);
    EXPECT_LT(written, text.size());
    EXPECT_EQ(Bytes(arrived.begin() + static_cast<std::ptrdiff_t>(held), arrived.end()),
              serialtest::bytes(std::string(written, 'n')));
}

TEST_F(MainForm, AScreenReaderReadsTheStatusPanelsAndThePortLampAsTheyChange) {
    start();
    const auto panels = [&] { return testgui::statusPanelNames(form.get()); };
    const auto lamp = [&] { return testgui::nameStartingWith(form.get(), u("串口已")); };
    // Before the first tick the outer panels are empty and the counts read 0.
    EXPECT_EQ(panels(), (QStringList{"", u("发送：0"), u("接收：0"), ""}));
    // The lamp's accessible name starts with the same prefix in both states.
    EXPECT_EQ(lamp(), u("串口已关闭")); // red until the state timer's first tick
    ASSERT_TRUE(waitUntil([&] { return lamp() == u("串口已打开"); }, 3000));
    const QStringList ticked = panels();
    ASSERT_EQ(ticked.size(), 4);
    EXPECT_EQ(ticked[0], panel(0));
    EXPECT_FALSE(ticked[0].isEmpty());
    // After the tick panel 0 holds the same text as shown and panel 3 the version.
    EXPECT_EQ(ticked[3], u("版本号：V1.22"));

    setChecked(form->CB_hexSend, true);
    sendArea("01 03 00 00 00 01");
    click(form->Btn_Send);
    sent(8);
    deviceSends({0x01, 0x03, 0x02}, 3);
    // Counts 12 sent and 3 received are read by name as they change.
    EXPECT_EQ(panels().mid(1, 2), (QStringList{u("发送：12"), u("接收：3")}));

    testgui::typeInto(form->CB_Baud, "fast");
    click(form->Btn_Reset);
    // A failed re-open names the lamp closed again at once.
    EXPECT_EQ(lamp(), u("串口已关闭"));
}

} // namespace
