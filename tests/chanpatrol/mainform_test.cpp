// The patrol console's main window, driven offscreen with COM1 on a
// pseudo-terminal, a virtual patrol instrument on the far end and message
// boxes recorded.
#include "chanpatrol/form_about.h"
#include "chanpatrol/form_main.h"

#include "comm/comport.h"
#include "gui/accessibility.h"
#include "gui/consolewindowtest.h"
#include "gui/linewatch.h"
#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "pty/ptypair.h"
#include "richedit/richedit.h"
#include "stationprobe/station.h"
#include "tests/chanpatrol/virtualpatrol.h"
#include "ui/application.h"
#include "ui/filedialogs.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>

namespace {

using platform::ansi;
using serialtest::Bytes;
using testgui::choose;
using testgui::click;
using testgui::crlfLines;
using testgui::setChecked;
using testgui::u;
using testgui::waitUntil;

// Item texts of a combo box in order, so whole group lists can be compared.
QStringList items(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}

// Group items expected for the 32-channel and 48-channel types.
const QStringList kGroups32{"0", "1", "2", "3"};
const QStringList kGroups48{"0", "1", "2", "3", "4", "5"};

// The values of the worked answer, as group 0 of the instrument holds them.
const int kWorked[16] = {-32767, -32767, 8494,   -32767, -32767, -13007, 4489,   175,
                         -10000, -10000, -18952, -32767, -32767, -32767, -10151, 4096};

// The fixture passes the program name and the window caption to the base. Boxes raised by the
// window must carry that caption.
class PatrolConsole : public testgui::ConsoleWindowTest<chanpatrol::Tmainform, chanpatrol::Tabout> {
protected:
    PatrolConsole() : ConsoleWindowTest("chanpatrol", "Velmor仪器多路巡检") {}

    // Every line of the decoded-values memo as QString, in order.
    QStringList values() {
        QStringList lines;
        for (int i = 0; i < form->memo_show->lineCount(); ++i)
            lines << platform::toQString(form->memo_show->line(i));
        return lines;
    }
    // The group is typed rather than chosen, so its text can match no item at all.
    void query(const char* unit, const char* group) {
        form->Edit3->setText(QString::fromLatin1(unit));
        testgui::typeInto(form->ComboBox1, QString::fromLatin1(group));
        click(form->Button5);
    }
    // Builds expected memo lines: %1 takes first, first+1, and so on, and the value is appended.
    // With first 33 and value 3300 this gives the label for 33 followed by 3300.
    static QStringList labelled(const char* label, int first, int count, const int* numbers) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines << u(label).arg(first + i) + QString::number(numbers[i]);
        return lines;
    }
};

// ------------------------------------------------------------ queries

TEST_F(PatrolConsole, AQueryGoesOutAsSixBytesAndCountsItsTwelveDigits) {
    struct Case {
        const char* unit;
        const char* group;
        const char* text;
        Bytes line;
    };
    // Each query text is 12 hex digits: AA, the unit, A0 plus the group, two zero bytes, then the
    // byte sum. For unit 18 (0x12) and group 3, 0xAA+0x12+0xA3 = 0x15F, so the text ends in 5f.
    const Case cases[] = {
        {"01", "0", "aa01a000004b", {0xAA, 0x01, 0xA0, 0x00, 0x00, 0x4B}},
        {"18", "3", "aa12a300005f", {0xAA, 0x12, 0xA3, 0x00, 0x00, 0x5F}},
        {"255", "5", "aaffa500004e", {0xAA, 0xFF, 0xA5, 0x00, 0x00, 0x4E}},
    };
    start();
    ASSERT_TRUE(form->ComPort1->isOpen());
    std::int32_t tx = 0;
    for (const Case& c : cases) {
        query(c.unit, c.group);
        // The send counter grows by the 12 digits of the text, not by the 6 bytes on the line.
        tx += 12;
        EXPECT_EQ(form->Edit2->text(), c.text);
        EXPECT_EQ(pty.readExactly(6, 3000), c.line) << c.text;
        EXPECT_EQ(panel(1), u("发送：") + QString::number(tx));
    }
    // A second press with nothing new typed sends the last query again and counts 12 more,
    // reaching 48.
    click(form->Button5);
    EXPECT_EQ(pty.readExactly(6, 3000), cases[2].line);
    EXPECT_EQ(panel(1), u("发送：48"));
    EXPECT_EQ(boxes.size(), 0);
    // Button8 resets both counters to 0.
    click(form->Button8);
    EXPECT_EQ(panel(1), u("发送：0"));
    EXPECT_EQ(panel(2), u("接收：0"));
}

TEST_F(PatrolConsole, ARefusedUnitOrGroupSendsNothing) {
    struct Case {
        const char* unit;
        const char* group;
        const char* box;
        const char* edit2; // what the query edit shows afterwards
    };
    // Each refusal shows one box and sends nothing, so the counter stays at the first query's 12.
    // The query edit shows whatever text the input built, even one that is no query.
    const Case cases[] = {
        {"256", "0", "输入数据超过255!", "aa01a000004b"},
        {"abc", "0", "'abc' 不是一个有效的整形值.", "aa01a000004b"},
        {"1", "x", "'x' 不是一个有效的整形值.", "aa01a000004b"},
        // A negative unit and a group of two digits build a text that is no
        // query: it is shown, and refused before a byte goes out.
        {"-1", "0", "'0-' 不是一个有效的整形值.", "aa0-1a0000049"},
        {"1", "10", "'aa01a10000055' 不是一个有效的整形值.", "aa01a10000055"},
    };
    start();
    query("01", "0");
    ASSERT_EQ(pty.readExactly(6, 3000).size(), 6u);
    for (const Case& c : cases) {
        boxes.clear();
        // Auto-send is switched on before each bad query so the case can check that the box turns
        // it off.
        setChecked(form->cb_autosend, true);
        query(c.unit, c.group);
        ASSERT_EQ(boxes.size(), 1) << c.unit << " " << c.group;
        EXPECT_EQ(boxes.last().text, u(c.box));
        EXPECT_EQ(boxes.last().caption, u("Velmor仪器多路巡检"));
        EXPECT_EQ(form->Edit2->text(), c.edit2);
        EXPECT_EQ(panel(1), u("发送：12"));
        EXPECT_EQ(form->state.TxCount, 12);
        // Auto-send goes off with the box, so ticks do not pile boxes up.
        EXPECT_FALSE(form->cb_autosend->isChecked()) << c.unit << " " << c.group;
        // Restores a valid query text, because some cases leave one that is no query.
        form->Edit2->setText("aa01a000004b");
    }
    // Nothing beyond the first query's six bytes reached the line during all the refusals.
    EXPECT_EQ(pty.readFor(200), Bytes{});
}

TEST_F(PatrolConsole, AQueryOnAPortThatCannotOpenShowsTheComponentsErrorAndStopsAutoSend) {
    start();
    // Index 3 selects COM4, which nothing maps here, so the port is left closed.
    choose(form->cb_comnum, 3); // COM4 is no port here
    ASSERT_FALSE(form->ComPort1->isOpen());
    boxes.clear();
    // A 50 ms interval puts several ticks inside the 300 ms spin. Only one box still appears,
    // because the first failure turns auto-send off.
    form->Edt_Interval->setText("50");
    setChecked(form->cb_autosend, true);
    ASSERT_TRUE(waitUntil([&] { return boxes.size() > 0; }, 3000));
    testgui::spin(300);
    EXPECT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::Error);
    EXPECT_FALSE(form->cb_autosend->isChecked());
    EXPECT_EQ(form->state.TxCount, 0);
    // The query text is still built and shown; only the send fails, so TxCount stays 0.
    EXPECT_EQ(form->Edit2->text(), "aa01a000004b");
}

// ------------------------------------------------------------ answers

TEST_F(PatrolConsole, AnAnswerFromTheInstrumentIsShownCountedAndLabelled) {
    // Once started, the virtual instrument answers each query on the pty by itself.
    patroltest::VirtualPatrol device(pty);
    device.start();
    start();
    setChecked(form->cb_hexget, true);
    query("01", "0");
    ASSERT_TRUE(waitUntil([&] { return form->memo_show->lineCount() == 16; }, 3000));
    EXPECT_EQ(values(), labelled("第%1数据=", 1, 16, kWorked));
    // One answer is 36 bytes: 0xAC, one byte, the count 0x20 (32 data bytes, so 16 values), the
    // data and the sum, 3 + 32 + 1.
    EXPECT_EQ(panel(2), u("接收：36"));
    EXPECT_EQ(platform::toQString(form->RichEdit_receive->text()),
              QString::fromLatin1(patroltest::hexText(device.answerFor(0))));
    // The decoded frame text is emptied after a successful decode.
    EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
    EXPECT_EQ(boxes.size(), 0);

    // With 48 channels, group 2 is data 33 to 48; the lines accumulate.
    choose(form->cb_type, 1);
    EXPECT_EQ(items(form->ComboBox1), kGroups48);
    choose(form->ComboBox1, 2);
    // With 48 channels the chosen group maps to 10 plus its index, so group 2 gives 12 and group 5
    // gives 15. With 32 channels DecodeType is the index itself.
    EXPECT_EQ(form->state.DecodeType, 12);
    click(form->Button5);
    ASSERT_TRUE(waitUntil([&] { return form->memo_show->lineCount() == 32; }, 3000));
    // Lines accumulate: the second answer's lines follow the first 16, labelled 33 to 48.
    EXPECT_EQ(values().at(16), u("第33数据=3300"));
    EXPECT_EQ(values().at(31), u("第48数据=4800"));
    // Button2 clears both the value memo and the receive view.
    click(form->Button2);
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    EXPECT_EQ(form->RichEdit_receive->text(), "");
}

TEST_F(PatrolConsole, AnAnswerSplitOverEventsDecodesOnceWhenTheCountEndsOn36) {
    patroltest::VirtualPatrol device(pty); // not started: the test is the device
    const Bytes answer = device.answerFor(0);
    start();
    setChecked(form->cb_hexget, true);
    setChecked(form->cb_show, true);
    // The answer arrives as three events of 5, 25 and 6 bytes. Decoding waits until the receive
    // count lands on 36.
    deviceSends(Bytes(answer.begin(), answer.begin() + 5));
    deviceSends(Bytes(answer.begin() + 5, answer.begin() + 30));
    // After 30 bytes the count has not reached 36, so nothing is decoded yet.
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    deviceSends(Bytes(answer.begin() + 30, answer.end()));
    EXPECT_EQ(values(), labelled("第%1数据=", 1, 16, kWorked));
    EXPECT_EQ(form->RichEdit_receive->lineCount(), 3); // one line per event
    // Stopping the view hides the bytes; counting and decoding go on.
    setChecked(form->cb_stopshow, true);
    // A second full answer brings the count to 72, another multiple of 36, and decodes 16 more
    // lines. The stopped view gains no line.
    deviceSends(answer);
    EXPECT_EQ(form->memo_show->lineCount(), 32);
    EXPECT_EQ(form->RichEdit_receive->lineCount(), 3);
    EXPECT_EQ(panel(2), u("接收：72"));
}

TEST_F(PatrolConsole, AWrongSumShowsOneBoxAndNoLineAndTheTextIsEmptied) {
    patroltest::VirtualPatrol device(pty);
    Bytes answer = device.answerFor(0);
    start();
    setChecked(form->cb_hexget, true);
    // Flipping the lowest bit of the sum byte breaks only the checksum; the header and length stay
    // right.
    answer.back() ^= 0x01;
    deviceSends(answer);
    EXPECT_EQ(boxes.texts(), QStringList{u("数据传输错误!")});
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
    // The next good answer decodes on its own.
    deviceSends(device.answerFor(0));
    EXPECT_EQ(form->memo_show->lineCount(), 16);
    // Still only the one box from the bad answer.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(PatrolConsole, AStrayByteStopsDecodingUntilTheCountIsResetAndAnAnswerComes) {
    patroltest::VirtualPatrol device(pty);
    const Bytes answer = device.answerFor(0);
    start();
    setChecked(form->cb_hexget, true);
    // One stray byte moves the count off multiples of 36 (1, then 37, then 73), so neither answer
    // is decoded.
    deviceSends({0x55});
    deviceSends(answer);
    deviceSends(answer);
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    EXPECT_EQ(boxes.size(), 0);
    EXPECT_EQ(form->state.RxCount, 73);
    // The reset leaves the text; the next answer decodes all of it, which
    // fails its sum, and empties it.
    click(form->Button8);
    // The count is back at 36, but the kept text still holds the stray byte and both earlier
    // answers.
    deviceSends(answer);
    EXPECT_EQ(boxes.texts(), QStringList{u("数据传输错误!")});
    EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
    // The failed decode emptied the text, so this answer decodes on its own.
    deviceSends(answer);
    EXPECT_EQ(form->memo_show->lineCount(), 16);
}

TEST_F(PatrolConsole, AnEventOverAnAnswersEndDecodesBothAnswersOnceTheCountEndsOn36Again) {
    patroltest::VirtualPatrol device(pty);
    // A first answer whose sum byte is 0x00 (value 1 is 0x0033): the sum
    // test over both answers together passes.
    Bytes first{0xAC, 0x01, 0x20, 0x00, 0x33};
    // Padded with zeros to 35 bytes, so the sum byte makes 36. The sum is 0xAC+0x01+0x20+0x33 =
    // 0x100, whose low byte is 0x00.
    first.resize(35, 0x00);
    first.push_back(stationprobe::ByteSum(first));
    ASSERT_EQ(first.back(), 0x00);
    const Bytes second = device.answerFor(0);
    start();
    setChecked(form->cb_hexget, true);
    deviceSends(Bytes(first.begin(), first.begin() + 30));
    // The first answer's last 6 bytes plus 10 of the second: the count jumps from 30 to 46,
    // stepping over 36.
    Bytes overEnd(first.begin() + 30, first.end());
    overEnd.insert(overEnd.end(), second.begin(), second.begin() + 10);
    deviceSends(overEnd); // the count steps over 36: nothing is decoded
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    EXPECT_EQ(boxes.size(), 0);
    // The remaining 26 bytes bring the count to 72, so the text kept from both answers is decoded
    // in one go.
    deviceSends(Bytes(second.begin() + 10, second.end()));
    // 34 values over the 144 digits, numbered on; value 17 and 18 are the
    // first sum byte with the second header.
    const int firstValues[18] = {51, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00AC, 0x0120};
    // Value 17 is the pair 00 AC, which is 172, and value 18 is 01 20, which is 288. The second
    // answer's own 16 values then continue from label 19.
    EXPECT_EQ(values(),
              labelled("第%1数据=", 1, 18, firstValues) + labelled("第%1数据=", 19, 16, kWorked));
    EXPECT_EQ(boxes.size(), 0);
    EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
}

TEST_F(PatrolConsole, RawTextsTooShortForAValueAreTestedOrDropped) {
    struct Case {
        std::string bytes; // 36 of them
        const char* box;   // nullptr: none
    };
    // In the AC01AD case, 0xAC + 0x01 = 0xAD, so the last two digits equal the sum of the digits
    // before them.
    const Case cases[] = {
        {std::string(36, ' '), nullptr},                // nothing left: dropped
        {std::string(35, ' ') + "5", nullptr},          // no sum digits: dropped
        {std::string(34, ' ') + "00", nullptr},         // sum right, no value
        {std::string(30, '\r') + "AC01AD", nullptr},    // sum right, no value
        {std::string(34, ' ') + "01", "数据传输错误!"}, // sum wrong
    };
    start();
    for (const Case& c : cases) {
        // Every text is exactly 36 bytes, so each one brings the count to a multiple of 36 and a
        // decode is tried.
        ASSERT_EQ(c.bytes.size(), 36u);
        boxes.clear();
        deviceSends(Bytes(c.bytes.begin(), c.bytes.end()));
        EXPECT_EQ(boxes.texts(), c.box ? QStringList{u(c.box)} : QStringList{})
            << c.bytes.substr(28);
        EXPECT_EQ(form->memo_show->lineCount(), 0);
        EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
    }
}

TEST_F(PatrolConsole, RawReceiveShowsTheBytesAndTheirDecodeFails) {
    patroltest::VirtualPatrol device(pty);
    start();
    // Without hex receive, the 36 binary bytes are taken as text, and decoding them fails the sum.
    deviceSends(device.answerFor(0));
    EXPECT_EQ(form->RichEdit_receive->lineCount(), 1);
    EXPECT_EQ(boxes.texts(), QStringList{u("数据传输错误!")});
    EXPECT_EQ(form->memo_show->lineCount(), 0);
}

TEST_F(PatrolConsole, ChineseTextSplitOverEventsShowsJoinedInTheReceiveView) {
    start();
    // A lone byte 0xB6 followed by '0' sits between two encoded words. Three-byte events split
    // characters across events, so the view must join the events before it shows the characters.
    const std::string text = ansi("巡检") + "\xB6" + "0" + ansi("通道正常");
    for (std::size_t at = 0; at < text.size();) {
        // Events of three bytes: a lead byte ends some of them.
        const std::size_t n = std::min<std::size_t>(3, text.size() - at);
        deviceSends(serialtest::bytes(text.substr(at, n)));
        at += n;
    }
    EXPECT_EQ(form->RichEdit_receive->logicalText(), platform::toQString(text));
    // RxCount counts bytes, not characters.
    EXPECT_EQ(form->state.RxCount, static_cast<std::int32_t>(text.size()));
}

TEST_F(PatrolConsole, AGroupTextThatSelectsNoItemGivesNoLabelAndABoxPerValue) {
    patroltest::VirtualPatrol device(pty);
    start();
    setChecked(form->cb_hexget, true);
    // 7 is not an item of the 32-channel list, so no item is selected and DecodeType becomes -1.
    testgui::typeInto(form->ComboBox1, "7");
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->state.DecodeType, -1);
    deviceSends(device.answerFor(0));
    // With no group label, each of the 16 values raises its own box and is shown bare.
    EXPECT_EQ(boxes.count(u("选择错误!")), 16);
    ASSERT_EQ(form->memo_show->lineCount(), 16);
    EXPECT_EQ(values().at(0), "-32767");
    // Typing a text that is an item selects it.
    testgui::typeInto(form->ComboBox1, "3");
    EXPECT_EQ(form->ComboBox1->currentIndex(), 3);
    EXPECT_EQ(form->state.DecodeType, 3);
}

TEST_F(PatrolConsole, TheChannelTypeReplacesTheGroupsButKeepsTextAndLabels) {
    start();
    EXPECT_EQ(items(form->ComboBox1), kGroups32);
    EXPECT_EQ(form->ComboBox1->currentText(), "0");
    choose(form->ComboBox1, 2);
    EXPECT_EQ(form->state.DecodeType, 2);
    // Switching to 48 channels replaces the items but keeps the text 2. That text selects no
    // index, and DecodeType keeps 2.
    choose(form->cb_type, 1);
    EXPECT_EQ(items(form->ComboBox1), kGroups48);
    EXPECT_EQ(form->ComboBox1->currentText(), "2");
    EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
    EXPECT_EQ(form->state.DecodeType, 2);
    choose(form->ComboBox1, 5);
    // At 48 channels, group 5 maps to 15.
    EXPECT_EQ(form->state.DecodeType, 15);
    choose(form->cb_type, 0);
    EXPECT_EQ(items(form->ComboBox1), kGroups32);
    EXPECT_EQ(form->ComboBox1->currentText(), "5");
    // A typed type selects none: the 48-channel list.
    testgui::typeInto(form->cb_type, "64");
    EXPECT_EQ(form->cb_type->currentIndex(), -1);
    EXPECT_EQ(items(form->ComboBox1), kGroups48);
}

// ------------------------------------------------------------ auto-send

TEST_F(PatrolConsole, TheIntervalEditSetsThePeriodAtEveryChange) {
    start();
    // Clearing the edit counts as a change. The empty text is refused with a box, and the timer
    // keeps its 1000 ms.
    form->Edt_Interval->clear();
    EXPECT_EQ(boxes.texts(), QStringList{u("'' 不是一个有效的整形值.")});
    EXPECT_EQ(form->Timer1->interval(), 1000);
    testgui::typeText(form->Edt_Interval, "500");
    EXPECT_EQ(form->Timer1->interval(), 500);
    EXPECT_FALSE(form->Timer1->enabled());
    // Still only the box from the empty text.
    EXPECT_EQ(boxes.size(), 1);
}

TEST_F(PatrolConsole, EveryIntervalChangeWhileAutoSendRunsTakesEffectAtOnce) {
    start();
    form->Edt_Interval->setText("50");
    setChecked(form->cb_autosend, true);
    // TxCount grows by 12 per query, so 24 means two ticks have sent.
    ASSERT_TRUE(waitUntil([&] { return form->state.TxCount >= 24; }, 5000));
    // 0 stops the ticks with auto-send still on: over twenty of the old
    // intervals with the window's loop running, the line stays quiet and
    // nothing more is counted.
    form->Edt_Interval->setText("0");
    // Waits for the port's output queue to drain, then drops what reached the pty, so lineDuring
    // sees only bytes sent after the stop.
    ASSERT_TRUE(waitUntil([&] { return form->ComPort1->outBuffUsed() == 0; }));
    pty.discardInput();
    const std::int32_t stopped = form->state.TxCount;
    EXPECT_EQ(testgui::lineDuring(pty, 1000), Bytes{});
    EXPECT_EQ(form->state.TxCount, stopped);
    EXPECT_TRUE(form->cb_autosend->isChecked());
    // A number again, and the ticks come back at once.
    form->Edt_Interval->setText("50");
    EXPECT_EQ(form->Timer1->interval(), 50);
    // Two more queries (24 more) show the ticks resumed.
    ASSERT_TRUE(waitUntil([&] { return form->state.TxCount >= stopped + 24; }, 5000));
    setChecked(form->cb_autosend, false);
    EXPECT_EQ(boxes.size(), 0);
}

TEST_F(PatrolConsole, AutoSendRepeatsTheQueryAndEachAnswerIsDecoded) {
    patroltest::VirtualPatrol device(pty);
    device.start();
    start();
    setChecked(form->cb_hexget, true);
    form->Edt_Interval->setText("100");
    setChecked(form->cb_autosend, true);
    EXPECT_TRUE(form->Timer1->enabled());
    // 48 lines are three answers decoded at 16 each.
    ASSERT_TRUE(waitUntil([&] { return form->memo_show->lineCount() >= 48; }, 10000));
    setChecked(form->cb_autosend, false);
    EXPECT_FALSE(form->Timer1->enabled());
    EXPECT_EQ(boxes.size(), 0);
    EXPECT_EQ(values().at(32), values().at(0));
    // At least three queries of 12 digits each were counted.
    EXPECT_GE(form->state.TxCount, 36);
}

TEST_F(PatrolConsole, TicksDuringAQueryNestQueriesButOnlySoDeep) {
    start();
    // Ticks that come while a query handles messages, as they do with a
    // short period.
    int deepest = 0;
    // A 0 ms timer fires whenever the loop handles events. While a query runs (sendDepth > 0), it
    // calls the timer handler, which nests another query.
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        if (form->state.sendDepth > 0)
            form->Timer1Timer();
    });
    QTimer probe; // a second tick, for the query running nested
    QObject::connect(&probe, &QTimer::timeout, [&] {
        deepest = std::max(deepest, form->state.sendDepth);
        // At the limit, the nested call must return without sending.
        if (form->state.sendDepth == chanpatrol::kMaxNestedQueries)
            form->Timer1Timer(); // skipped
    });
    tick.start(0);
    probe.start(0);
    click(form->Button5);
    tick.stop();
    probe.stop();
    EXPECT_EQ(deepest, chanpatrol::kMaxNestedQueries);
    // Every query up to the limit counted its 12 digits; the skipped call added nothing.
    EXPECT_EQ(form->state.TxCount, 12 * chanpatrol::kMaxNestedQueries);
    // The first 12 bytes on the line are two six-byte queries.
    EXPECT_EQ(pty.readExactly(12, 3000).size(), 12u);
}

TEST_F(PatrolConsole, AnswersArrivingUnderADecodesBoxDecodeOnlySoDeep) {
    patroltest::VirtualPatrol device(pty);
    Bytes bad = device.answerFor(0);
    bad.back() ^= 0x01;
    start();
    setChecked(form->cb_hexget, true);
    int delivered = 0;
    int deepest = 0;
    // Under each box the next bad answer arrives and its event is handled
    // there, nested in the decode.
    boxes.setInsideBox([&](const testgui::RecordedBox&) {
        // openNow counts the boxes open at once, which is how deeply the decodes nest.
        deepest = std::max(deepest, boxes.openNow());
        // After two deliveries, further boxes just return, so the nesting ends.
        if (delivered == 2)
            return;
        ++delivered;
        const auto before = form->state.RxCount;
        ASSERT_TRUE(pty.writeAll(bad));
        // The port delivers the answer's event here, nested under the box.
        ASSERT_TRUE(waitUntil([&] { return form->state.RxCount >= before + 36; }, 3000));
    });
    ASSERT_TRUE(pty.writeAll(bad));
    // Three bad answers of 36 bytes each make 108.
    ASSERT_TRUE(waitUntil([&] { return form->state.RxCount == 108; }, 5000));
    testgui::spin(20);
    // The first answer under the box decoded (and failed) nested; the
    // second came under two boxes and was not decoded.
    EXPECT_EQ(form->state.RxCount, 108);
    EXPECT_EQ(boxes.count(u("数据传输错误!")), chanpatrol::kMaxNestedDecodes);
    EXPECT_EQ(deepest, chanpatrol::kMaxNestedDecodes);
    EXPECT_EQ(form->state.RxFrameText.textSize(), 0u);
    EXPECT_EQ(form->memo_show->lineCount(), 0);
    boxes.setInsideBox({});
    deviceSends(device.answerFor(0));
    EXPECT_EQ(form->memo_show->lineCount(), 16);
}

TEST_F(PatrolConsole, SaveWritesTheReceiveViewThroughAPlainDialog) {
    start();
    platform::ui::FileDialogRequest asked;
    // The handler stands in for the file dialog and returns a path inside the test directory.
    // asked keeps the request so its title, filter and default extension can be checked.
    platform::ui::setFileDialogHandler([&](const platform::ui::FileDialogRequest& r) {
        asked = r;
        return std::optional<QString>(dir.filePath("saved.rtf"));
    });
    form->RichEdit_receive->setText(ansi("AC 01 20"));
    click(form->Button3);
    // Unset again so the handler does not outlive this test.
    platform::ui::setFileDialogHandler({});
    EXPECT_TRUE(asked.save);
    EXPECT_EQ(asked.title, "");
    EXPECT_EQ(asked.filter, "");
    EXPECT_EQ(asked.defaultExt, "");
    QFile saved(dir.filePath("saved.rtf"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    // The receive view is saved as RTF, with its text appearing unchanged inside it.
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("AC 01 20"));
}

// ------------------------------------------------------------ settings file

TEST_F(PatrolConsole, WithoutASettingsFileTheDefaultsApplyAndCloseWritesEveryKey) {
    start();
    // The default outer rectangle. Its 685 x 562 size is also the minimum the window keeps in a
    // later test.
    EXPECT_EQ(form->outerBounds(), QRect(100, 100, 685, 562));
    EXPECT_EQ(platform::toQString(form->caption()), u("Velmor仪器多路巡检"));
    for (QCheckBox* box : form->findChildren<QCheckBox*>())
        EXPECT_EQ(box->isChecked(), box == form->cb_clean) << box->objectName().toStdString();
    EXPECT_EQ(form->cb_type->currentText(), u("32路巡检"));
    EXPECT_EQ(items(form->ComboBox1), kGroups32);
    QStringList texts;
    for (QComboBox* box :
         {form->cb_comnum, form->cb_bt, form->cb_parity, form->cb_data, form->cb_stop})
        texts << box->currentText();
    EXPECT_EQ(texts, QStringList({"COM1", "57600", "pNone", "8", "1"}));
    EXPECT_EQ(form->Edt_Interval->text(), "1000");
    EXPECT_EQ(form->Edit3->text(), "01");
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_EQ(form->ComPort1->baud(), 57600);
    EXPECT_EQ(form->state.DecodeType, 0);

    EXPECT_TRUE(form->close());
    const QString written = settingsText();
    EXPECT_EQ(settingsKeys(),
              QStringList({"[Form]",  "Top",         "Left",    "Width",    "Height",
                           "Caption", "[parameter]", "InitMax", "HexGet",   "StopShow",
                           "Clear",   "Show",        "hexSend", "Interval", "ComNum",
                           "types",   "Baud",        "Parity",  "DataBits", "StopBits"}));
    // Baud is stored as an item index: 6 for 57600 in the default list.
    EXPECT_TRUE(written.contains("Baud=6"));
    // types is the type index, 0 for 32 channels.
    EXPECT_TRUE(written.contains("types=0"));
}

// The file a close writes, to the byte, and what the next start makes of it:
// first with no file at all, then over a file that holds only the window's
// rectangle and a caption, with every control off its default. The caption
// is the program's title whatever the file said.
TEST_F(PatrolConsole, CloseWritesEveryKeyToTheByteAndTheNextStartReadsThemBack) {
    const std::string caption = "Caption=" + ansi("Velmor仪器多路巡检");
    // With no file, every key gets its default. ComNum, Parity, DataBits and StopBits are indices
    // too: COM1 is 0, pNone 2, 8 data bits 3 and one stop bit 0.
    expectWrittenAndReadBack(
        {},
        crlfLines({"[Form]",   "Top=100",     "Left=100",      "Width=685", "Height=562", caption,
                   "",         "[parameter]", "InitMax=0",     "HexGet=0",  "StopShow=0", "Clear=1",
                   "Show=0",   "hexSend=0",   "Interval=1000", "ComNum=0",  "types=0",    "Baud=6",
                   "Parity=2", "DataBits=3",  "StopBits=0"}));
    // Destroys the window so the next start reads the file this close wrote.
    form.reset();

    writeSettings(
        crlfLines({"[Form]", "Top=10", "Left=20", "Width=700", "Height=580", "Caption=hand made"})
            .c_str());
    // Each control set off its default must come back as written, for example Edt_Interval 250 as
    // Interval=250 and cb_comnum 3 as ComNum=3.
    expectWrittenAndReadBack(
        {{"cb_hexget", 1},
         {"cb_stopshow", 1},
         {"cb_clean", 0},
         {"cb_show", 1},
         {"cb_hexsend", 1},
         {"Edt_Interval", 250},
         {"cb_comnum", 3},
         {"cb_type", 1},
         {"cb_bt", 7},
         {"cb_parity", 4},
         {"cb_data", 1},
         {"cb_stop", 1}},
        crlfLines({"[Form]",   "Top=10",      "Left=20",      "Width=700", "Height=580", caption,
                   "",         "[parameter]", "InitMax=0",    "HexGet=1",  "StopShow=1", "Clear=0",
                   "Show=1",   "hexSend=1",   "Interval=250", "ComNum=3",  "types=1",    "Baud=7",
                   "Parity=4", "DataBits=1",  "StopBits=1"}));
    // types=1 read back selects 48 channels and its group list.
    EXPECT_EQ(items(form->ComboBox1), kGroups48);
}

TEST_F(PatrolConsole, StoredTypesAndBaudsSelectTheirItemsOrNone) {
    struct Case {
        const char* file;
        const char* typeText;
        QStringList groups;
        const char* baudText;
    };
    // types=-1 and types=2 select no type, and the 48-group list is offered then. Baud=8 selects
    // no baud item, so its text is empty.
    const Case cases[] = {
        {"types=1\r\nBaud=3\r\n", "48路巡检", kGroups48, "9600"},
        {"types=-1\r\nBaud=7\r\n", "", kGroups48, "115200"},
        {"types=2\r\nBaud=8\r\n", "", kGroups48, ""},
    };
    for (const Case& c : cases) {
        writeSettings((std::string("[parameter]\r\n") + c.file).c_str());
        start();
        EXPECT_EQ(form->cb_type->currentText(), u(c.typeText)) << c.file;
        EXPECT_EQ(items(form->ComboBox1), c.groups) << c.file;
        EXPECT_EQ(form->ComboBox1->currentText(), "0");
        // After a start the group text is 0, but no group item is selected and DecodeType is 0.
        EXPECT_EQ(form->ComboBox1->currentIndex(), -1);
        EXPECT_EQ(form->state.DecodeType, 0);
        EXPECT_EQ(form->cb_bt->currentText(), c.baudText) << c.file;
        form->close();
        // Destroys the window so each case starts again from its own file.
        form.reset();
    }
    // The last start had no type selected; it is written as -1.
    EXPECT_TRUE(settingsText().contains("types=-1"));
}

TEST_F(PatrolConsole, ACloseWithLettersInTheIntervalKeepsTheWindowOpen) {
    writeSettings("[parameter]\r\ntypes=1\r\nComNum=0\r\nInterval=700\r\n");
    start();
    choose(form->cb_type, 0);
    setChecked(form->cb_show, true);
    boxes.clear();
    form->Edt_Interval->setText("abc");
    // Drops the box the edit change raised, so only the close's box is counted.
    boxes.clear();
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{u("'abc' 不是一个有效的整形值.")});
    // The close wrote keys ahead of Interval with current values, such as Show=1, and then
    // stopped. Interval and types keep the file's values, and Baud was never written.
    const QString written = settingsText();
    EXPECT_TRUE(written.contains("Show=1"));
    EXPECT_TRUE(written.contains("types=1"));
    EXPECT_TRUE(written.contains("Interval=700"));
    EXPECT_FALSE(written.contains("Baud="));
}

TEST_F(PatrolConsole, AWindowClosedMaximizedComesBackMaximized) {
    expectMaximizedComesBackMaximized();
}

// ------------------------------------------------------------ window

TEST_F(PatrolConsole, TheWindowKeepsItsMinimumAndTheLastPanelItsText) {
    start();
    // A width or height below the minimum is raised back to 685 x 562.
    form->setOuterWidth(400);
    EXPECT_EQ(form->outerBounds().width(), 685);
    form->setOuterHeight(300);
    EXPECT_EQ(form->outerBounds().height(), 562);
    // The last panel gets its text some time after start, so the test waits for it.
    ASSERT_TRUE(waitUntil([&] { return panel(3) == "version.dll"; }, 3000));
    EXPECT_FALSE(form->Button4->isEnabled());
}

TEST_F(PatrolConsole, EveryPortBoxAndTheResetButtonReopenThePort) {
    start();
    // Index 3 of the baud list is 9600, and choosing it reopens the port at that rate.
    choose(form->cb_bt, 3);
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_EQ(form->ComPort1->baud(), 9600);
    choose(form->cb_parity, 3);
    EXPECT_EQ(form->ComPort1->parity(), platform::Parity::Odd);
    // A baud text with no number makes the reopen on Button1 fail with a box, leaving the port
    // closed.
    testgui::typeInto(form->cb_bt, "fast");
    click(form->Button1);
    EXPECT_EQ(boxes.texts(), QStringList{u("串口不存在或被占用。")});
    EXPECT_FALSE(form->ComPort1->isOpen());
}

TEST_F(PatrolConsole, TheAboutWindowIsModal) {
    start();
    bool mainDisabled = false;
    // Runs when the about window shows. It records whether the main window is disabled, then
    // closes the about window so click() can return.
    testgui::WhenShown closer("about", [&](QWidget* w) {
        mainDisabled = !form->isEnabled();
        w->close();
    });
    click(form->Button7);
    EXPECT_TRUE(closer.done());
    EXPECT_TRUE(mainDisabled);
    // The main window is enabled again once the about window has closed.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(platform::toQString(about->caption()), u("关于"));
}

// ------------------------------------------------------------ screen readers

TEST_F(PatrolConsole, AScreenReaderReadsTheStatusPanelsAndThePortLampAsTheyChange) {
    start();
    // Accessible names of the four status panels, and of the one widget whose name starts with the
    // port-lamp prefix.
    const auto panels = [&] { return testgui::statusPanelNames(form.get()); };
    const auto lamp = [&] { return testgui::nameStartingWith(form.get(), u("串口已")); };
    EXPECT_EQ(panels(), (QStringList{"", u("发送：0"), u("接收：0"), ""}));
    EXPECT_EQ(lamp(), u("串口已关闭"));
    // The lamp reads closed at first and turns to the open text shortly after start.
    ASSERT_TRUE(waitUntil([&] { return lamp() == u("串口已打开"); }, 3000));
    EXPECT_EQ(panels()[3], "version.dll");
    query("01", "0");
    EXPECT_EQ(pty.readExactly(6, 3000).size(), 6u);
    // Two received bytes count as 2, next to the 12 of the one query sent.
    deviceSends({0xAC, 0x00});
    EXPECT_EQ(panels().mid(1, 2), (QStringList{u("发送：12"), u("接收：2")}));
}

} // namespace
