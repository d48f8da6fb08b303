// The framework timer: interval 0 never ticks, ticks keep coming while a box
// is open, also re-entering the handler that opened the box.
#include "ui/messagebox.h"
#include "ui/timer.h"

#include "text/exception.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"

#include <QTimer>
#include <gtest/gtest.h>

using platform::ui::Timer;
using testgui::spin;
using testgui::waitUntil;

TEST(Timer, IntervalZeroNeverTicksWhileAPositiveOneDoes) {
    struct Case {
        int interval;
        bool ticks;
    };
    for (const Case c : {Case{0, false}, Case{-5, false}, Case{20, true}}) {
        Timer t;
        int ticks = 0;
        t.OnTimer = [&] { ++ticks; };
        t.setInterval(c.interval);
        t.setEnabled(true);
        spin(200);
        EXPECT_EQ(ticks > 0, c.ticks) << "interval " << c.interval;
    }
}

TEST(Timer, AnIntervalBelowTenMillisecondsTicksNoFasterThanEveryTen) {
    Timer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.setInterval(1);
    t.setEnabled(true);
    spin(300);
    t.setEnabled(false);
    EXPECT_GT(ticks, 0);
    EXPECT_LE(ticks, 35) << "a 1 ms timer ticked like a bare QTimer";
}

TEST(Timer, StartsOffAndFirstTickComesOneIntervalAfterSwitchingOn) {
    Timer t;
    EXPECT_FALSE(t.enabled());
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.setInterval(1500);
    spin(100);
    EXPECT_EQ(ticks, 0);
    t.setEnabled(true);
    spin(100);
    EXPECT_EQ(ticks, 0) << "no tick at once";
    EXPECT_TRUE(waitUntil([&] { return ticks > 0; }, 5000));
    t.setEnabled(false);
    const int stopped = ticks;
    spin(700);
    EXPECT_EQ(ticks, stopped) << "no tick after switching off";
}

TEST(Timer, TicksArriveInsideAMessageBoxAndReenterTheHandler) {
    testgui::MessageRecorder boxes;
    boxes.setDwell(400);
    Timer t;
    int ticks = 0;
    int deepest = 0;
    int depth = 0;
    t.OnTimer = [&] {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        if (ticks == 1) // the first tick waits in a box, as a handler's warning does
            platform::ui::messageBox(nullptr, "wait", "caption",
                                     platform::ui::MessageIcon::Warning);
        --depth;
    };
    t.setInterval(30);
    t.setEnabled(true);
    ASSERT_TRUE(waitUntil([&] { return boxes.size() == 1 && boxes.openNow() == 0; }));
    t.setEnabled(false);
    EXPECT_GE(ticks, 3) << "ticks kept coming while the box was open";
    EXPECT_EQ(deepest, 2) << "a tick ran inside the handler that waited in the box";
}

TEST(Timer, ExceptionInTheHandlerShowsOneErrorBoxAndTheTimerGoesOn) {
    testgui::MessageRecorder boxes;
    Timer t;
    int ticks = 0;
    t.OnTimer = [&] {
        if (++ticks == 1)
            throw platform::Exception("tick failed");
    };
    t.setInterval(20);
    t.setEnabled(true);
    EXPECT_TRUE(waitUntil([&] { return ticks >= 3; }));
    t.setEnabled(false);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().text, "tick failed.");
}

TEST(Timer, TicksStillComeWhileTheLoopIsNeverIdle) {
    // A bare zero timer has something ready on every pass of the loop; the
    // ticks, which wait for an idle loop, come one interval late at most.
    QTimer busy;
    busy.start(0);
    Timer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.setInterval(20);
    t.setEnabled(true);
    spin(500);
    t.setEnabled(false);
    EXPECT_GE(ticks, 5);
    EXPECT_LE(ticks, 25);
}
