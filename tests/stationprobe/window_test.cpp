/*
 * Drives the station window with a port path that cannot open, so every exchange fails. The tests
 * check the start-up prompts, warnings, fields, retry counters, read and write modes, timed
 * sending, and the help and about windows. Each test builds the window through WindowTest::create
 * and answers the baud prompt with Cancel. Message boxes are recorded and closed, not left for a
 * user, so a test can compare their texts in order.
 */
#include "windowfixture.h"

#include "ui/timer.h"

#include <QAction>
#include <QApplication>
#include <QScrollBar>
#include <QTimer>

using namespace stationprobe;
using namespace stationprobe::testing;
using platform::ansi;
using platform::ui::MessageIcon;

namespace {

// This path cannot exist, so opening fails and every later send and read fails too.
const char* const kMissingPort = "/nonexistent/ttyS9";

class StationWindow : public WindowTest {
protected:
    bool enabled(const char* name) { return child(name)->isEnabled(); }
    // An empty memo counts as 0 lines, not the 1 that splitting an empty string gives.
    int memoLines(const char* memo) {
        const QString text = child<QPlainTextEdit>(memo)->toPlainText();
        return text.isEmpty() ? 0 : static_cast<int>(text.split('\n').size());
    }
    void setText(const char* edit, const char* utf8) { child<QLineEdit>(edit)->setText(q(utf8)); }
};

TEST_F(StationWindow, MissingPortWarnsThreeTimesAndTheWindowStartsInReadMode) {
    create(ansi(kMissingPort), std::nullopt);

    // Two prompts come in turn, port first and baud second, each with its own default.
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0].caption, ansi("串行口"));
    EXPECT_EQ(prompts[0].prompt, ansi("COM1、COM2、COM3、COM4"));
    EXPECT_EQ(prompts[0].defaultText, "COM1");
    EXPECT_EQ(prompts[1].caption, ansi("波特率"));
    EXPECT_EQ(prompts[1].prompt, ansi("9600、4800、2400、1200"));
    EXPECT_EQ(prompts[1].defaultText, "9600");

    // Opening, buffer setup and parameter setup each warn in this order, even though opening
    // already failed.
    EXPECT_EQ(boxes.texts(), (QStringList{q("打开串口失败！！！"), q("设置缓冲区失败！！！"),
                                          q("串口参数设置失败！！！")}));
    for (const auto& box : boxes.boxes()) {
        EXPECT_EQ(box.owner, nullptr);
        EXPECT_EQ(box.caption, q("警告"));
        EXPECT_EQ(box.icon, MessageIcon::Warning);
    }
    for (const char* label : {"Label1", "Label2", "Label3"})
        EXPECT_EQ(text(label), "ERROR") << label;

    EXPECT_EQ(form->caption(), ansi(" 串行口测试程序"));
    EXPECT_EQ(text("Label5"), q("读"));
    EXPECT_EQ(text("Edit1"), "1");
    EXPECT_EQ(text("Edit2"), "0");
    EXPECT_EQ(text("Edit3"), "0");
    EXPECT_FALSE(enabled("Edit2"));
    EXPECT_FALSE(enabled("Edit3"));
    EXPECT_TRUE(child<QCheckBox>("CheckBox1")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckBox2")->isChecked());
    EXPECT_FALSE(child<QCheckBox>("CheckBox3")->isChecked());
    EXPECT_EQ(text("Edit4"), "");
    EXPECT_EQ(text("Edit5"), "");
    EXPECT_EQ(text("Edit6"), "0");
    EXPECT_EQ(text("Edit9"), "4000");
    EXPECT_EQ(text("Button2"), q("定时发送"));
    // The log memo starts with 89 empty lines.
    EXPECT_EQ(child<QPlainTextEdit>("Memo2")->blockCount(), 89);
    EXPECT_FALSE(form->timer()->enabled());
}

TEST_F(StationWindow, ExchangeOnADeadPortWarnsTwiceAndCountsNoSend) {
    create(ansi(kMissingPort), std::nullopt);
    boxes.clear();
    click("Button1");
    // With CheckBox1 checked, a failed exchange shows both warnings but does not yet count a
    // missing answer in Edit5.
    EXPECT_EQ(boxes.texts(), (QStringList{q("发送失败！！！"), q("读取失败！！！")}));
    // The log line goes below the 89 empty lines the memo starts with.
    auto* memo2 = child<QPlainTextEdit>("Memo2");
    EXPECT_EQ(memo2->blockCount(), 90);
    // Each request is logged as lowercase hex without leading zeros, joined by dashes, so 0x01
    // shows as 1.
    EXPECT_EQ(memo2->document()->lastBlock().text(), "aa-1-a0-0-0-4b");
    EXPECT_EQ(text("Edit6"), "0");
    EXPECT_EQ(text("Edit5"), "0");
    EXPECT_TRUE(enabled("Button1"));

    // With CheckBox1 off, the first missing answer is counted at once and Edit7 shows the
    // no-answer text.
    tick("CheckBox1", false);
    click("Button1");
    EXPECT_EQ(text("Edit5"), "1");
    EXPECT_EQ(text("Edit6"), "0");
    EXPECT_EQ(text("Edit7"), q("无应答"));
}

TEST_F(StationWindow, TabKeyVisitsTheTabStopsInTheirOrder) {
    create(ansi(kMissingPort), std::nullopt);
    // Walks the focus chain from Edit1 until it returns to Edit1. It keeps only widgets that are
    // enabled, visible and accept Tab focus.
    auto tabStops = [&] {
        QStringList names;
        QWidget* start = child("Edit1");
        QWidget* w = start;
        do {
            if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisible())
                names << w->objectName();
            w = w->nextInFocusChain();
        } while (w != start);
        return names;
    };
    // The parameter fields are disabled in read mode.
    EXPECT_EQ(tabStops(),
              (QStringList{"Edit1", "CheckBox2", "Button1", "Button2", "CheckBox1", "Edit9"}));
    // Write mode enables Edit2 and Edit3, which then follow Edit1 in the Tab order.
    tick("CheckBox3", true);
    EXPECT_EQ(tabStops(), (QStringList{"Edit1", "Edit2", "Edit3", "CheckBox2", "Button1", "Button2",
                                       "CheckBox1", "Edit9"}));
}

TEST_F(StationWindow, ReadWriteSwitchEnablesAndResetsTheParameterFields) {
    create(ansi(kMissingPort), std::nullopt);
    tick("CheckBox3", true);
    EXPECT_EQ(text("Label5"), q("写"));
    EXPECT_TRUE(enabled("Edit2"));
    EXPECT_TRUE(enabled("Edit3"));
    EXPECT_EQ(text("Edit2"), "0");
    setText("Edit2", "5");
    setText("Edit3", "300");
    boxes.clear();
    click("Button1");
    // Address 5 and value 300 from the fields give the same frame as StationRequest::write(1, 5,
    // 300).
    EXPECT_EQ(child<QPlainTextEdit>("Memo2")->document()->lastBlock().text(), "aa-1-25-1-2c-fd");

    // Leaving write mode resets both fields to 0, and they stay 0 when write mode comes back.
    tick("CheckBox3", false);
    EXPECT_EQ(text("Label5"), q("读"));
    EXPECT_EQ(text("Edit2"), "0");
    EXPECT_EQ(text("Edit3"), "0");
    EXPECT_FALSE(enabled("Edit2"));
    EXPECT_FALSE(enabled("Edit3"));
    tick("CheckBox3", true);
    EXPECT_EQ(text("Edit2"), "0");
    EXPECT_EQ(text("Edit3"), "0");
}

TEST_F(StationWindow, ClearDataEmptiesTheDisplaysButKeepsTheRetryCounters) {
    create(ansi(kMissingPort), std::nullopt);
    for (int i = 0; i < 3; ++i)
        click("Button1");
    setText("Edit7", "x");
    // Ticking CheckBox2 clears the displays and unticks itself at once.
    tick("CheckBox2", true);

    EXPECT_FALSE(child<QCheckBox>("CheckBox2")->isChecked());
    for (const char* memo : {"Memo1", "Memo2", "Memo3", "Memo4", "Memo5"})
        EXPECT_EQ(memoLines(memo), 0) << memo;
    for (const char* counter : {"Edit4", "Edit5", "Edit6"})
        EXPECT_EQ(text(counter), "0") << counter;
    // Edit7 and Edit8 are cleared to a single space, not to empty text.
    EXPECT_EQ(text("Edit7"), " ");
    EXPECT_EQ(text("Edit8"), " ");
    // The retry count from the three clicks survives the clear, so counting continues from 3
    // rather than from zero.
    EXPECT_EQ(form->state().exchange.NoAnswerRetries, 3);

    // Four more pass silently; the fifth missing answer is counted.
    for (int i = 0; i < 4; ++i)
        click("Button1");
    EXPECT_EQ(text("Edit5"), "0");
    click("Button1");
    EXPECT_EQ(text("Edit5"), "1");
    EXPECT_EQ(text("Edit7"), q("无应答"));
}

// Switching CheckBox1 either way zeroes Edit4 to Edit6 and ErrorCount, but keeps Edit7 and the
// log. 91 lines means 89 plus the two logged exchanges.
TEST_F(StationWindow, RetryModeSwitchZeroesOnlyTheCounters) {
    create(ansi(kMissingPort), std::nullopt);
    tick("CheckBox1", false);
    click("Button1");
    click("Button1");
    EXPECT_EQ(text("Edit5"), "2");
    for (bool on : {true, false}) {
        tick("CheckBox1", on);
        for (const char* counter : {"Edit4", "Edit5", "Edit6"})
            EXPECT_EQ(text(counter), "0") << counter;
        EXPECT_EQ(form->state().exchange.ErrorCount, 0);
        EXPECT_EQ(text("Edit7"), q("无应答"));
        EXPECT_EQ(memoLines("Memo2"), 91);
    }
}

TEST_F(StationWindow, TimedSendingTakesItsIntervalFromTheEditWhenStarted) {
    create(ansi(kMissingPort), std::nullopt);
    struct Case {
        const char* text;
        int interval;
    };
    // The interval comes from the leading number in Edit9, after leading spaces. Trailing text is
    // ignored, and text with no number gives 0.
    const Case cases[] = {{"4000", 4000},
                          {"2500ms", 2500},
                          {"  1000", 1000},
                          {"abc", 0},
                          {"", 0},
                          {"0", 0},
                          // A negative interval reaches the timer as it is and never ticks.
                          {"-1", -1}};
    for (const Case& c : cases) {
        setText("Edit9", c.text);
        click("Button2");
        EXPECT_EQ(text("Button2"), q("停止发送"));
        EXPECT_FALSE(enabled("Button1"));
        EXPECT_FALSE(enabled("Edit2"));
        EXPECT_FALSE(enabled("Edit3"));
        EXPECT_TRUE(form->timer()->enabled());
        EXPECT_EQ(form->timer()->interval(), c.interval) << c.text;
        // The interval is read only when sending starts, so editing Edit9 while the timer runs
        // changes nothing.
        setText("Edit9", "77");
        EXPECT_EQ(form->timer()->interval(), c.interval);
        click("Button2");
        EXPECT_EQ(text("Button2"), q("定时发送"));
        EXPECT_TRUE(enabled("Button1"));
        EXPECT_FALSE(form->timer()->enabled());
    }
    // Starting and stopping with no tick in between logs no exchange.
    EXPECT_EQ(memoLines("Memo2"), 89);

    // After timed sending stops, Edit2 and Edit3 are enabled again only in write mode.
    tick("CheckBox3", true);
    click("Button2");
    EXPECT_FALSE(enabled("Edit2"));
    click("Button2");
    EXPECT_TRUE(enabled("Edit2"));
    EXPECT_TRUE(enabled("Edit3"));
    tick("CheckBox3", false);
    click("Button2");
    click("Button2");
    EXPECT_FALSE(enabled("Edit2"));
    EXPECT_FALSE(enabled("Edit3"));
}

TEST_F(StationWindow, TimerTicksWhileAWarningIsOpenStartNoSecondExchange) {
    create(ansi(kMissingPort), std::nullopt);
    boxes.clear();
    // Each warning stays open long enough for several ticks to arrive.
    boxes.setDwell(60);
    setText("Edit9", "10");
    click("Button2");
    // Eight boxes mean four exchanges, each with a send warning and a read warning. The test waits
    // at most 20 s for them.
    ASSERT_TRUE(testgui::waitUntil([&] { return boxes.size() >= 8; }, 20000));
    click("Button2");
    // Lets an exchange already under way finish, so its read warning is recorded before the list
    // is read.
    testgui::spin(50);

    const QStringList texts = boxes.texts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], i % 2 ? q("读取失败！！！") : q("发送失败！！！")) << i;
    EXPECT_EQ(texts.size() % 2, 0);
    // One log line per exchange.
    EXPECT_EQ(memoLines("Memo2"), 89 + static_cast<int>(texts.size() / 2));
    // An exchange enables the single-send button at its end, also while timed.
    EXPECT_TRUE(enabled("Button1"));
}

TEST_F(StationWindow, HelpWindowIsBuiltAnewAndStartsAtTheTop) {
    create(ansi(kMissingPort), std::nullopt);
    auto* help = form->findChild<QAction*>("N2");
    ASSERT_NE(help, nullptr);
    for (int round = 0; round < 2; ++round) {
        bool seen = false;
        // This runs inside the help window's own event loop, because trigger does not return until
        // the window closes.
        QTimer::singleShot(0, [&] {
            auto* window = form->findChild<QWidget*>("Form1");
            ASSERT_NE(window, nullptr);
            EXPECT_TRUE(window->isVisible());
            // The main form is disabled while the help window is open.
            EXPECT_FALSE(form->isEnabled());
            auto* memo = window->findChild<QPlainTextEdit*>("Memo1");
            ASSERT_NE(memo, nullptr);
            EXPECT_TRUE(memo->isReadOnly());
            EXPECT_EQ(memo->blockCount(), 16);
            EXPECT_EQ(memo->document()->firstBlock().text(), q("      串行口测试软件使用说明"));
            EXPECT_EQ(memo->document()->findBlockByNumber(11).text(),
                      q("   注：本程序使用研详PCL745通信卡或"));
            EXPECT_EQ(memo->verticalScrollBar()->value(), 0);
            // Moving to the end makes the second round show that a new window starts at the top
            // again, rather than reusing this one.
            memo->moveCursor(QTextCursor::End);
            seen = true;
            window->close();
        });
        help->trigger();
        EXPECT_TRUE(seen);
        // After it closes, the help window no longer exists as a child of the form, and the form
        // is enabled again.
        EXPECT_EQ(form->findChild<QWidget*>("Form1"), nullptr);
        EXPECT_TRUE(form->isEnabled());
    }
}

TEST_F(StationWindow, TimedSendingGoesOnBehindTheHelpWindow) {
    create(ansi(kMissingPort), std::nullopt);
    setText("Edit9", "10");
    click("Button2");
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* window = form->findChild<QWidget*>("Form1");
        ASSERT_NE(window, nullptr);
        // The help window has a Memo1 of its own; the exchanges fill the main one.
        EXPECT_TRUE(testgui::waitUntil([&] { return memoLines("Memo2") >= 89 + 3; }, 20000));
        auto* memo = window->findChild<QPlainTextEdit*>("Memo1");
        ASSERT_NE(memo, nullptr);
        EXPECT_EQ(memo->blockCount(), 16);
        EXPECT_EQ(memo->document()->lastBlock().text(), "");
        seen = true;
        window->close();
    });
    form->findChild<QAction*>("N2")->trigger();
    // Stops timed sending once the help window has closed.
    click("Button2");
    EXPECT_TRUE(seen);
    // The last logged exchange is a read request for station 1.
    EXPECT_EQ(child<QPlainTextEdit>("Memo2")->document()->lastBlock().text(), "aa-1-a0-0-0-4b");
}

TEST_F(StationWindow, AboutBoxHasNoOwnerAndNoIcon) {
    create(ansi(kMissingPort), std::nullopt);
    boxes.clear();
    bool usable = false;
    // Samples whether the form is enabled while the box is open.
    boxes.setInsideBox([&](const testgui::RecordedBox&) { usable = form->isEnabled(); });
    form->findChild<QAction*>("N3")->trigger();
    ASSERT_EQ(boxes.size(), 1);
    const testgui::RecordedBox& box = boxes.last();
    EXPECT_EQ(box.caption, q("关于"));
    EXPECT_EQ(box.icon, MessageIcon::None);
    EXPECT_EQ(box.owner, nullptr);
    // Unlike the help window, the about box leaves the form enabled.
    EXPECT_FALSE(box.ownerDisabled);
    EXPECT_TRUE(usable);
    // The about text has five lines separated by CRLF, with blank second and fourth lines.
    const QStringList lines = box.text.split("\r\n");
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(lines[0].startsWith("  "));
    EXPECT_EQ(lines[2], q("如果您有什么问题，请与我们联系"));
    EXPECT_TRUE(lines[1].isEmpty());
    EXPECT_TRUE(lines[3].isEmpty());
}

} // namespace
