#include "comm/comport.h"
#include "comm/serialline.h"
#include "serial/virtualinstrument.h"

#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::ComPort;
using platform::ComPortError;
using serialtest::Bytes;
using serialtest::PtyPair;
using serialtest::VirtualInstrument;

Bytes pattern(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = static_cast<std::uint8_t>((i * 131 + i / 251) & 0xFF);
    return b;
}

double cpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Collects what the port delivers, checking the trigger rules on the way.
struct Receiver {
    Bytes got;
    std::vector<int> counts;
    int nested = 0;
    bool depth = false;
    bool countAboveWaiting = false;
    bool block = false; // one block read per trigger instead of byte by byte

    void attach(ComPort& port) {
        port.OnTrigger = [this](ComPort& p, std::uint16_t msg, std::uint16_t, std::uint16_t n) {
            if (msg != ComPort::TriggerAvail)
                return;
            if (depth)
                ++nested;
            depth = true;
            if (n > p.charReady())
                countAboveWaiting = true;
            counts.push_back(n);
            if (block) {
                Bytes taken(n + 16u);
                taken.resize(static_cast<std::size_t>(p.getBlock(taken.data(), n + 16)));
                got.insert(got.end(), taken.begin(), taken.end());
            } else {
                for (int i = 0; i < n; ++i)
                    got.push_back(p.getChar());
            }
            depth = false;
        };
    }
};

class ComPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        pty.mapTo(3);
        port.setComNumber(3);
    }
    PtyPair pty;
    VirtualInstrument device{pty};
    ComPort port;
};

TEST_F(ComPortTest, BurstArrivesCompleteAndInOrderThroughTriggers) {
    const Bytes burst = pattern(1 << 20);
    Receiver rx;
    rx.attach(port);
    port.setOpen(true);
    device.start();
    device.send(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rx.got.size() >= burst.size(); }, 120000))
        << rx.got.size();
    EXPECT_EQ(rx.got, burst);
    std::size_t total = 0;
    for (int n : rx.counts) {
        EXPECT_GE(n, 1);
        EXPECT_LE(n, port.inSize());
        total += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(total, burst.size());
    EXPECT_EQ(rx.nested, 0);
    EXPECT_FALSE(rx.countAboveWaiting);
    EXPECT_EQ(port.charReady(), 0);
    EXPECT_THROW(port.getChar(), ComPortError);
}

TEST_F(ComPortTest, ABlockReadTakesWhatWaitsInOrderAndNothingWhenEmpty) {
    const Bytes burst = pattern(256 * 1024);
    Receiver rx;
    rx.block = true;
    rx.attach(port);
    port.setOpen(true);
    std::uint8_t none[4];
    EXPECT_EQ(port.getBlock(none, 4), 0);
    device.start();
    device.send(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rx.got.size() >= burst.size(); }, 60000))
        << rx.got.size();
    EXPECT_EQ(rx.got, burst);
    EXPECT_EQ(rx.nested, 0);
    EXPECT_EQ(port.charReady(), 0);
    EXPECT_EQ(port.getBlock(none, 4), 0);
}

TEST_F(ComPortTest, TriggerFollowsUpOnlyWhileTheHandlerTakesBytes) {
    int calls = 0;
    int takePerCall = 0;
    port.OnTrigger = [&](ComPort& p, std::uint16_t, std::uint16_t, std::uint16_t) {
        ++calls;
        for (int i = 0; i < takePerCall; ++i)
            p.getChar();
    };
    port.setOpen(true);
    device.start();

    // A handler that leaves the bytes alone is not asked again and again.
    device.send("0123456789");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.charReady() == 10; }, 5000));
    QTest::qWait(300);
    EXPECT_LE(calls, 3);

    // One that takes some is asked again for the rest, without new bytes.
    calls = 0;
    takePerCall = 4;
    device.send("ab");
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.charReady() == 0; }, 5000)) << port.charReady();
    EXPECT_GE(calls, 3);
}

TEST_F(ComPortTest, BytesThatComeWhileAHandlerWaitsInABoxArriveNestedInsideIt) {
    // A message box in the handler runs a nested loop: the next trigger is
    // delivered there, inside the first handler, with the new bytes.
    int depth = 0;
    int deepest = 0;
    Bytes got;
    port.OnTrigger = [&](ComPort& p, std::uint16_t, std::uint16_t, std::uint16_t n) {
        ++depth;
        deepest = std::max(deepest, depth);
        for (int i = 0; i < n; ++i)
            got.push_back(p.getChar());
        if (depth == 1 && got.size() == 3) {
            device.send("def");
            EXPECT_TRUE(QTest::qWaitFor([&] { return got.size() == 6; }, 5000)); // the "box"
        }
        --depth;
    };
    port.setOpen(true);
    device.start();
    device.send("abc");
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.size() == 6; }, 5000)) << got.size();
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(std::string(got.begin(), got.end()), "abcdef");
}

TEST_F(ComPortTest, BytesStayInOrderWhileTheGuiThreadSleepsNowAndThen) {
    // The GUI thread reads while its loop runs, the port's own thread while
    // it sleeps: the bytes come in order whoever reads them, and the line is
    // read on while no loop runs. First small events, then a stream that
    // keeps both threads reading as they hand over.
    port.setInSize(1 << 16);
    Receiver rx;
    rx.block = true;
    rx.attach(port);
    port.setOpen(true);
    device.start();
    const Bytes feed = pattern(16 * 2000 + (1 << 20));
    std::atomic<bool> fed{false};
    std::thread feeder([&] {
        std::size_t at = 0;
        for (; at < 16 * 2000; at += 16) {
            device.send(Bytes(feed.begin() + static_cast<std::ptrdiff_t>(at),
                              feed.begin() + static_cast<std::ptrdiff_t>(at + 16)));
            std::this_thread::sleep_for(1ms);
        }
        device.send(Bytes(feed.begin() + static_cast<std::ptrdiff_t>(at), feed.end()));
        fed = true;
    });
    int readWhileAsleep = 0;
    while (!fed || rx.got.size() + static_cast<std::size_t>(port.charReady()) < feed.size()) {
        QTest::qWait(30);
        const int before = port.charReady();
        std::this_thread::sleep_for(100ms); // no loop runs here
        readWhileAsleep += port.charReady() > before;
    }
    feeder.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rx.got.size() >= feed.size(); }, 20000))
        << rx.got.size();
    EXPECT_EQ(rx.got, feed);
    EXPECT_GT(readWhileAsleep, 0);
    EXPECT_EQ(rx.nested, 0);
    EXPECT_FALSE(rx.countAboveWaiting);
}

TEST_F(ComPortTest, OutputDrainsWhileTheGuiThreadSleeps) {
    device.start();
    port.setOutSize(4096);
    port.setOpen(true);
    const Bytes block = pattern(3000);
    port.putBlock(block.data(), static_cast<int>(block.size()));
    // No event loop runs while this waits.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while ((device.receivedCount() < block.size() || port.outBuffUsed() > 0) &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(device.receivedCount(), block.size());
    EXPECT_EQ(port.outBuffUsed(), 0);
    EXPECT_EQ(port.outBuffFree(), 4096);

    // A block larger than the buffer streams through it.
    const Bytes big = pattern(50000);
    device.clearReceived();
    port.putBlock(big.data(), static_cast<int>(big.size()));
    ASSERT_TRUE(device.waitForReceived(big.size(), 10000));
    EXPECT_EQ(device.received(), big);
}

TEST_F(ComPortTest, WritingWhileClosedOpensFirstWhenAutoOpenIsOn) {
    device.start();
    ASSERT_FALSE(port.isOpen());
    EXPECT_EQ(port.outBuffUsed(), 0);
    port.putString("");
    EXPECT_FALSE(port.isOpen()); // an empty write writes nothing
    port.putString("hello");
    EXPECT_TRUE(port.isOpen());
    ASSERT_TRUE(device.waitForReceived(5, 5000));
    EXPECT_EQ(device.received(), serialtest::bytes("hello"));

    port.setOpen(false);
    port.setAutoOpen(false);
    EXPECT_THROW(port.putString("x"), ComPortError);
    EXPECT_FALSE(port.isOpen());

    port.setAutoOpen(true);
    port.setComNumber(98); // COM98: no such device
    qunsetenv("COM98_DEVICE");
    EXPECT_THROW(port.putBlock("x", 1), ComPortError);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ComPortTest, OpenAppliesTheLineSettingsAndHoldsThePort) {
    port.setBaud(19200);
    port.setDataBits(7);
    port.setParity(platform::Parity::Even);
    port.setStopBits(2);
    port.setOpen(true);
    termios t{};
    ASSERT_EQ(tcgetattr(pty.masterFd(), &t), 0); // the master sees the slave's settings
    // A pty keeps the rate and the stop bits (it forces 8 bits, no parity).
    EXPECT_EQ(cfgetospeed(&t), speed_t(B19200));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_FALSE(t.c_cflag & CRTSCTS);

    ComPort other;
    other.setComNumber(3);
    EXPECT_THROW(other.setOpen(true), ComPortError);

    port.setOpen(false);
    struct Case {
        std::int32_t baud;
        int dataBits, stopBits;
    } refusedCases[] = {{9600, 9, 1}, {9600, 4, 1}, {9600, 8, 3}, {0, 8, 1}};
    for (const Case& c : refusedCases) {
        ComPort refused;
        refused.setComNumber(3);
        refused.setBaud(c.baud);
        refused.setDataBits(c.dataBits);
        refused.setStopBits(c.stopBits);
        EXPECT_THROW(refused.setOpen(true), ComPortError) << c.baud << c.dataBits << c.stopBits;
        EXPECT_FALSE(refused.isOpen());
    }
    port.setOpen(true); // the refusals left the port free
}

TEST_F(ComPortTest, CloseReleasesThePortAndReopenWorks) {
    Receiver rx;
    rx.attach(port);
    device.start();
    port.setOpen(true);
    port.putString("one");
    ASSERT_TRUE(device.waitForReceived(3, 5000));
    port.setOpen(false);
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.outBuffUsed(), 0);
    {
        platform::SerialLine line; // another user can have it now
        ASSERT_TRUE(line.open("COM3")) << line.lastError();
    }
    port.setOpen(true);
    EXPECT_TRUE(port.isOpen());
    port.putString("two");
    device.send("back");
    ASSERT_TRUE(device.waitForReceived(6, 5000));
    EXPECT_EQ(device.received(), serialtest::bytes("onetwo"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rx.got.size() >= 4; }, 5000));
    EXPECT_EQ(rx.got, serialtest::bytes("back"));
}

TEST_F(ComPortTest, PortZeroAsksThePromptAndCancelFailsTheOpen) {
    port.setComNumber(0);
    int asked = 0;
    std::optional<std::string> answer;
    ComPort::setPortPrompt([&]() {
        ++asked;
        return answer;
    });
    EXPECT_THROW(port.setOpen(true), ComPortError); // cancelled
    answer = "COM3";
    port.setOpen(true);
    EXPECT_TRUE(port.isOpen());
    EXPECT_EQ(asked, 2);
    port.setOpen(false);

    port.setPromptForPort(false);
    EXPECT_THROW(port.setOpen(true), ComPortError);
    EXPECT_EQ(asked, 2);
    ComPort::setPortPrompt(nullptr);
    port.setPromptForPort(true);
    EXPECT_THROW(port.setOpen(true), ComPortError);
}

TEST_F(ComPortTest, FarEndClosedMidStreamLeavesThePortClosedWithoutSpinning) {
    Receiver rx;
    rx.attach(port);
    QSignalSpy gone(&port, &ComPort::closedByDevice);
    // Keeps the device's name from a new terminal (tests run side by side
    // open terminals), so that the reopen below meets a device that is gone.
    ASSERT_GE(pty.holdSlave(), 0);
    port.setOpen(true);
    device.start();
    const Bytes burst = pattern(4 << 20);
    device.send(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rx.got.size() > 100000; }, 60000));
    device.disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, 10000));
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.outBuffUsed(), 0);

    // What the driver still held is delivered first (up to a megabyte, byte
    // by byte here); only then is the process to be quiet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.charReady() == 0; }, 30000));
    QTest::qWait(50);
    const double before = cpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(cpuSeconds() - before, 0.25); // a spinning thread takes ~1 s
    // Whatever had arrived is delivered, in order, nothing changed.
    while (port.charReady() > 0)
        rx.got.push_back(port.getChar());
    ASSERT_LE(rx.got.size(), burst.size());
    EXPECT_TRUE(std::equal(rx.got.begin(), rx.got.end(), burst.begin()));
    EXPECT_EQ(gone.count(), 1);
    // Reopening a gone device fails.
    ASSERT_FALSE(std::filesystem::exists(pty.slavePath()));
    EXPECT_THROW(port.putString("x"), ComPortError);
    EXPECT_FALSE(port.isOpen());
}

TEST_F(ComPortTest, DeviceGoneWhileNobodyReadsClosesAndKeepsTheBytes) {
    port.setInSize(4096);
    QSignalSpy gone(&port, &ComPort::closedByDevice);
    port.setOpen(true);
    device.start();
    const Bytes burst = pattern(20000);
    device.send(burst);
    ASSERT_TRUE(QTest::qWaitFor([&] { return port.charReady() == 4096; }, 10000));
    device.disconnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.count() == 1; }, 10000));
    EXPECT_FALSE(port.isOpen());
    const double before = cpuSeconds();
    QTest::qWait(1000);
    EXPECT_LT(cpuSeconds() - before, 0.25); // a spinning thread takes ~1 s
    Bytes got;
    while (port.charReady() > 0)
        got.push_back(port.getChar());
    ASSERT_GE(got.size(), 4096u);
    ASSERT_LE(got.size(), burst.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), burst.begin()));
}

} // namespace
