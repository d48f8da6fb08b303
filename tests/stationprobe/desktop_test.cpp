// The station tester on a desktop: real clicks through the X server.
#include "tests/stationprobe/virtualstation.h"
#include "tests/ui/realinput.h"
#include "windowfixture.h"

#include <QTest>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace stationprobe;
using namespace stationprobe::testing;
using namespace std::chrono_literals;

namespace {

class StationDesktop : public WindowTest {
protected:
    StationDesktop() { pty.mapTo(1); }

    // Starts timed sending at 10 ms with a real click on "定时发送" (null when
    // it did not start); every
    // exchange counts itself in `exchanges` and runs `duringPause` in its
    // pause before the request goes out.
    QPushButton* startTimedSending() {
        station.start();
        create(std::nullopt, std::nullopt, true);
        form->port().setPause([this](std::uint32_t) {
            ++exchanges;
            std::this_thread::sleep_for(100ms);
            if (duringPause)
                duringPause();
        });
        if (!QTest::qWaitForWindowExposed(form.get()) || !testinput::activate(form.get()))
            return nullptr;
        child<QLineEdit>("Edit9")->setText("10");
        auto* button2 = child<QPushButton>("Button2");
        testinput::click(button2);
        const bool started = testgui::waitUntil([&] { return button2->text() == q("停止发送"); });
        return started ? button2 : nullptr;
    }
    // The click on the button from another thread, while the window is
    // blocked in `whileBlocked` (on the window's thread), which waits until
    // the click has gone to the X server and the server has passed it on to
    // the program. `made` is false when it never went.
    std::function<void()> clickDuring(QPushButton* button, bool& made) {
        click = testinput::clickLater(testinput::centreOf(button), [this] {
            for (int ms = 0; !blocked && ms < 20000; ++ms)
                std::this_thread::sleep_for(1ms);
        });
        return [this, &made] {
            blocked = true;
            made = click.wait_for(5s) == std::future_status::ready;
            if (made)
                testinput::roundTrip();
            blocked = false;
        };
    }
    bool stopped(QPushButton* button) {
        return testgui::waitUntil([&] { return button->text() == q("定时发送"); }, 10000);
    }

    serialtest::PtyPair pty;
    stationtest::VirtualStation station{pty};
    std::atomic<int> exchanges{0};
    std::function<void()> duringPause;
    std::atomic<bool> blocked{false};
    std::future<void> click;
};

} // namespace

// At an interval far shorter than an exchange, a tick is due again the
// moment an exchange ends. A click on "停止发送" that comes while the window
// is still busy after an exchange (repainting what it showed) waits in the
// queue; it is served before that tick, and no further request goes out.
TEST_F(StationDesktop, AClickOnStopSendingBetweenExchangesSendsNoFurtherRequest) {
    QPushButton* button2 = startTimedSending();
    ASSERT_NE(button2, nullptr) << "timed sending did not start";
    bool made = false;
    const auto busy = clickDuring(button2, made);
    int clickedAfter = 0;
    QObject::connect(child<QLineEdit>("Edit6"), &QLineEdit::textChanged, form.get(), [&] {
        if (exchanges != 3 || clickedAfter)
            return;
        clickedAfter = exchanges;
        // A slow repaint, say, after the third exchange.
        QMetaObject::invokeMethod(form.get(), busy, Qt::QueuedConnection);
    });
    ASSERT_TRUE(stopped(button2));
    testgui::spin(1000);

    ASSERT_TRUE(made) << "no click";
    EXPECT_EQ(exchanges, clickedAfter) << "an exchange started after the click";
    EXPECT_EQ(station.receivedCount(), 6u * static_cast<unsigned>(clickedAfter));
    EXPECT_EQ(text("Edit6"), QString::number(clickedAfter));
}

// The same click made while an exchange blocks the window, in its pause
// before the request goes out: that exchange ends, and no other follows.
TEST_F(StationDesktop, AClickOnStopSendingDuringAnExchangeEndsTheTimedSendingWithIt) {
    QPushButton* button2 = startTimedSending();
    ASSERT_NE(button2, nullptr) << "timed sending did not start";
    bool made = false;
    const auto blockedInPause = clickDuring(button2, made);
    int clickedIn = 0;
    duringPause = [&] {
        if (exchanges != 3)
            return;
        clickedIn = exchanges;
        blockedInPause();
    };
    ASSERT_TRUE(stopped(button2));
    testgui::spin(1000);

    ASSERT_TRUE(made) << "no click";
    EXPECT_EQ(exchanges, clickedIn) << "an exchange started after the click";
    EXPECT_EQ(station.receivedCount(), 6u * static_cast<unsigned>(clickedIn));
}
