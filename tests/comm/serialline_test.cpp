/*
 * Tests SerialLine against a pseudo-terminal pair, with the test playing the device on the master
 * side. Errors use Windows-style codes (2 missing, 5 held, 6 closed, 87 refused setting) with
 * matching systemErrorText. Timeouts are given as {interval, multiplier, constant[, …, write
 * constant]} and are checked by timing real reads. Sender runs a thread that writes scheduled
 * bytes while the main thread blocks in read(), and records when each step actually went out so a
 * timing case can be replayed when the machine was too slow.
 */
#include "comm/serialline.h"
#include "pty/ptypair.h"

#include <QCoreApplication>
#include <QProcess>
#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iostream>
#include <thread>

namespace {

using namespace std::chrono_literals;
using platform::CommTimeouts;
using platform::SerialLine;
using serialtest::Bytes;
using serialtest::PtyPair;
using Clock = std::chrono::steady_clock;
// The all-ones 32-bit value, used as an interval timeout to mean "return what is already waiting".
constexpr std::uint32_t kMaxDword = 0xFFFFFFFFu;

struct Step {
    int atMs;
    Bytes bytes;
};

// Plays the device's side of one read: each step's bytes at its time. A
// busy machine may wake it late; longestGap() tells how far apart the steps
// really went out.
class Sender {
public:
    Sender(PtyPair& pty, std::vector<Step> steps)
        : m_thread([this, &pty, steps = std::move(steps)] {
              const auto start = Clock::now();
              for (const Step& s : steps) {
                  std::this_thread::sleep_until(start + std::chrono::milliseconds(s.atMs));
                  pty.writeAll(s.bytes);
                  m_sentAt.push_back(Clock::now());
              }
          }) {}
    // Joining here means that even when an ASSERT leaves the test early, the thread never outlives
    // the pty or this object.
    ~Sender() { join(); }
    void join() {
        if (m_thread.joinable())
            m_thread.join();
    }
    // The longest time between two steps going out, in ms (after join()).
    long long longestGap() const {
        // With fewer than two steps the loop never runs and the gap is 0.
        long long longest = 0;
        for (std::size_t i = 1; i < m_sentAt.size(); ++i)
            longest = std::max<long long>(
                longest,
                std::chrono::duration_cast<std::chrono::milliseconds>(m_sentAt[i] - m_sentAt[i - 1])
                    .count());
        return longest;
    }

private:
    std::vector<Clock::time_point> m_sentAt;
    // Must stay the last member: members are built in declaration order, and the thread starts as
    // soon as it is built.
    std::thread m_thread;
};

class SerialLineTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(line.open(pty.slavePath())) << line.lastError(); }
    PtyPair pty;
    SerialLine line;
};

TEST(SerialLineOpen, MissingPortGivesTwoAndTheSystemText) {
    SerialLine line;
    EXPECT_FALSE(line.open("/dev/serialtools-no-such-port"));
    // The lookup path ends with a Windows-style error code, so tools can show the familiar
    // message, "\r\n" included.
    EXPECT_EQ(line.lastError(), 2u);
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(platform::systemErrorText(2), "The system cannot find the file specified.\r\n");
}

TEST(SerialLineOpen, SecondOpenOfAHeldPortIsRefusedWithFive) {
    PtyPair pty;
    // After mapTo(5), COM5 resolves to this pty. The refusal of the second open by path shows that
    // holding a port is tracked per device, not per name.
    pty.mapTo(5);
    SerialLine first;
    SerialLine second;
    ASSERT_TRUE(first.open("COM5"));
    EXPECT_FALSE(second.open(pty.slavePath()));
    EXPECT_EQ(second.lastError(), 5u);
    EXPECT_EQ(platform::systemErrorText(5), "Access is denied.\r\n");
    // Released by close, the port opens again.
    ASSERT_TRUE(first.close());
    EXPECT_TRUE(second.open("COM5")) << second.lastError();
}

// Run by the next test in a process of its own.
TEST(SerialLineOpen, DISABLED_OpensThePortNamedInTheEnvironment) {
    SerialLine line;
    // Prints 0 on success, otherwise the error code, so the parent process can tell the two apart
    // in the output.
    const bool ok = line.open(qgetenv("SERIALLINE_OPEN_PATH").toStdString());
    std::cout << "open-result=" << (ok ? 0u : line.lastError()) << std::endl;
}

TEST(SerialLineOpen, APortHeldHereIsRefusedToAnotherProcess) {
    PtyPair pty;
    SerialLine held;
    ASSERT_TRUE(held.open(pty.slavePath()));
    QProcess other;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("SERIALLINE_OPEN_PATH", QString::fromStdString(pty.slavePath()));
    other.setProcessEnvironment(env);
    // Re-runs this same test binary with a filter that selects only the disabled test, passing the
    // held path through the environment; it checks that the hold applies across processes.
    other.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests",
                 "--gtest_filter=SerialLineOpen.DISABLED_OpensThePortNamedInTheEnvironment"});
    ASSERT_TRUE(other.waitForFinished(60000));
    EXPECT_TRUE(other.readAllStandardOutput().contains("open-result=5"));
}

TEST(SerialLineOpen, CallsOnAClosedLineFailWithSix) {
    SerialLine line;
    std::uint8_t b[4];
    // Starts at 99 so the assertion below proves that a failed read resets the count to 0.
    std::uint32_t n = 99;
    platform::LineSettings s;
    EXPECT_FALSE(line.read(b, 4, n));
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(line.write(b, 4, n));
    EXPECT_FALSE(line.setConfig(s));
    EXPECT_FALSE(line.close());
    EXPECT_EQ(line.lastError(), platform::win32::ErrorInvalidHandle);
}

TEST(SystemErrorText, KnownCodesEndLikeTheSystemsOthersAreGeneric) {
    // Known codes end in ".\r\n"; an unknown code such as 4242 gets a generic text that contains
    // the number.
    for (std::uint32_t code : {0u, 2u, 5u, 6u, 31u, 87u, 121u, 995u, 1117u}) {
        const std::string text = platform::systemErrorText(code);
        ASSERT_GE(text.size(), 3u);
        EXPECT_EQ(text.substr(text.size() - 3), ".\r\n") << code;
    }
    EXPECT_EQ(platform::systemErrorText(87), "The parameter is incorrect.\r\n");
    EXPECT_NE(platform::systemErrorText(4242).find("4242"), std::string::npos);
}

TEST_F(SerialLineTest, ReadTimeoutsEndAReadWhenTheyShould) {
    struct Case {
        const char* what;
        CommTimeouts timeouts;
        std::vector<Step> device;
        std::uint32_t max;
        // Bounds on the byte count and on the elapsed time; the ranges are wide so that scheduling
        // noise does not fail a correct read.
        std::uint32_t minGot, maxGot;
        int minMs, maxMs;
        // The steps must go out less than this far apart for the case to
        // test what it means (0: any gaps do); a busy machine that wakes
        // the device too late has the case played again.
        int gapsBelowMs = 0;
    } cases[] = {
        {"total constant, silent device", {0, 0, 300}, {}, 10, 0, 0, 250, 1500},
        {"total multiplier x count + constant", {0, 20, 100}, {}, 10, 0, 0, 250, 1500},
        {"interval after a burst", {100, 0, 0}, {{50, {1, 2, 3}}}, 256, 3, 3, 130, 1500},
        {"interval restarts at each byte",
         {150, 0, 0},
         {{0, {1}}, {80, {2}}, {160, {3}}},
         256,
         3,
         3,
         280,
         1800,
         120},
        {"interval before total", {60, 0, 1000}, {{0, {9, 9, 9, 9, 9, 9}}}, 256, 6, 6, 50, 800},
        {"total cuts a trickle short",
         {1000, 0, 300},
         {{0, {1}}, {100, {2}}, {200, {3}}, {700, {4}}, {800, {5}}},
         256,
         1,
         3,
         250,
         650},
        {"count reached ends at once", {0, 0, 3000}, {{0, {1, 2, 3, 4}}}, 4, 4, 4, 0, 1500},
        {"all zero blocks for the full count",
         {0, 0, 0},
         {{0, {1, 2}}, {300, {3, 4, 5}}},
         5,
         5,
         5,
         250,
         2500},
        {"MAXDWORD interval returns what waits", {kMaxDword, 0, 0}, {}, 10, 0, 0, 0, 200},
        {"a huge total is no time-out",
         {0, 4000000000u, 0},
         {{100, {1, 2, 3, 4}}},
         4,
         4,
         4,
         80,
         2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool played = false;
        // A case is replayed, at most five times, only when its Sender's gaps broke gapsBelowMs;
        // in every other case the first attempt counts.
        for (int attempt = 0; attempt < 5 && !played; ++attempt) {
            ASSERT_TRUE(line.setTimeouts(c.timeouts));
            // Clears bytes left over from an earlier case or from an attempt that was thrown away.
            ASSERT_TRUE(line.purge(platform::PurgeRxClear));
            std::uint8_t buffer[256];
            std::uint32_t got = 0;
            // The clock starts before the Sender exists, so each step's offset is measured from
            // about the start of the read.
            const auto start = Clock::now();
            Sender sender(pty, c.device);
            const bool ok = line.read(buffer, c.max, got);
            const auto ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
            // longestGap() reads m_sentAt, which is complete only after the thread has finished.
            sender.join();
            // Bytes that came late wait for the next run's purge.
            if (c.gapsBelowMs > 0 && sender.longestGap() >= c.gapsBelowMs)
                continue;
            played = true;
            EXPECT_GE(ms, c.minMs);
            EXPECT_LE(ms, c.maxMs);
            EXPECT_TRUE(ok);
            EXPECT_GE(got, c.minGot);
            EXPECT_LE(got, c.maxGot);
        }
        EXPECT_TRUE(played) << "the device never kept its timing";
    }
}

TEST_F(SerialLineTest, MaxdwordIntervalHandsOverWhatWaitsAtOnce) {
    ASSERT_TRUE(pty.writeAll("abc"));
    std::uint32_t waiting = 0;
    // Polls for up to 200 × 5 ms until the driver reports all 3 bytes queued; otherwise the
    // immediate-return read could find nothing.
    for (int i = 0; i < 200 && waiting < 3; ++i) {
        std::this_thread::sleep_for(5ms);
        line.clearError(&waiting);
    }
    ASSERT_EQ(waiting, 3u);
    ASSERT_TRUE(line.setTimeouts({kMaxDword, 0, 0}));
    char buffer[16];
    std::uint32_t got = 0;
    ASSERT_TRUE(line.read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "abc");
}

TEST_F(SerialLineTest, SettingsTheDriverTakesReadBack) {
    using platform::Parity;
    using platform::StopBits;
    struct Case {
        std::int32_t baud;
        int dataBits;
        Parity parity;
        StopBits stop;
    } cases[] = {
        {9600, 8, Parity::None, StopBits::One},  {14400, 8, Parity::Mark, StopBits::One},
        {1200, 5, Parity::Space, StopBits::Two}, {115200, 7, Parity::Even, StopBits::One},
        {19200, 6, Parity::Odd, StopBits::Two},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.baud);
        platform::LineSettings s;
        ASSERT_TRUE(line.getConfig(s));
        s.baudRate = c.baud;
        s.dataBits = c.dataBits;
        s.parity = c.parity;
        s.stopBits = c.stop;
        ASSERT_TRUE(line.setConfig(s)) << line.lastError();
        platform::LineSettings back;
        ASSERT_TRUE(line.getConfig(back));
        EXPECT_EQ(back.baudRate, c.baud);
        EXPECT_EQ(back.dataBits, c.dataBits);
        EXPECT_EQ(back.parity, c.parity);
        EXPECT_EQ(back.stopBits, c.stop);
    }
}

TEST_F(SerialLineTest, RefusedSettingsGiveEightySevenAndKeepTheFormer) {
    platform::LineSettings good;
    good.baudRate = 4800;
    good.dataBits = 7;
    ASSERT_TRUE(line.setConfig(good));
    struct Case {
        std::int32_t baud;
        int dataBits;
    } cases[] = {{9600, 9}, {9600, 4}, {0, 8}, {-300, 8}};
    for (const Case& c : cases) {
        platform::LineSettings bad = good;
        bad.baudRate = c.baud;
        bad.dataBits = c.dataBits;
        EXPECT_FALSE(line.setConfig(bad)) << c.baud << " " << c.dataBits;
        EXPECT_EQ(line.lastError(), platform::win32::ErrorInvalidParameter);
        platform::LineSettings now;
        ASSERT_TRUE(line.getConfig(now));
        EXPECT_EQ(now.baudRate, 4800);
        EXPECT_EQ(now.dataBits, 7);
    }
}

TEST_F(SerialLineTest, ModemLinesOnAPseudoTerminalSucceed) {
    // On a pty these modem and queue calls have nothing to act on, yet they must still report
    // success.
    EXPECT_TRUE(line.setDtr(true));
    EXPECT_TRUE(line.setRts(false));
    EXPECT_TRUE(line.setupQueues(1024, 1024));
    EXPECT_TRUE(line.setEventMask(1));
}

TEST_F(SerialLineTest, PurgeDropsWaitingInput) {
    ASSERT_TRUE(pty.writeAll("stale"));
    std::uint32_t waiting = 0;
    for (int i = 0; i < 200 && waiting < 5; ++i) {
        std::this_thread::sleep_for(5ms);
        ASSERT_TRUE(line.clearError(&waiting));
    }
    ASSERT_EQ(waiting, 5u);
    // All four purge flags at once; afterwards the input queue reads 0, and fresh bytes still come
    // through.
    ASSERT_TRUE(line.purge(platform::PurgeTxAbort | platform::PurgeRxAbort |
                           platform::PurgeTxClear | platform::PurgeRxClear));
    ASSERT_TRUE(line.clearError(&waiting));
    EXPECT_EQ(waiting, 0u);

    ASSERT_TRUE(pty.writeAll("new"));
    ASSERT_TRUE(line.setTimeouts({50, 0, 500}));
    char buffer[16];
    std::uint32_t got = 0;
    ASSERT_TRUE(line.read(buffer, sizeof buffer, got));
    EXPECT_EQ(std::string(buffer, got), "new");
}

TEST_F(SerialLineTest, WriteAndReadRoundTrip) {
    Bytes block(3000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    std::uint32_t written = 0;
    ASSERT_TRUE(line.write(block.data(), static_cast<std::uint32_t>(block.size()), written));
    EXPECT_EQ(written, block.size());
    EXPECT_EQ(pty.readExactly(block.size(), 5000), block);

    ASSERT_TRUE(pty.writeAll(block));
    // Interval 0 with a total of 5 s makes the read wait for the full 3000 bytes instead of
    // stopping at a pause between pty chunks.
    ASSERT_TRUE(line.setTimeouts({0, 0, 5000}));
    Bytes back(block.size());
    std::uint32_t got = 0;
    ASSERT_TRUE(line.read(back.data(), static_cast<std::uint32_t>(back.size()), got));
    EXPECT_EQ(back, block);
}

TEST_F(SerialLineTest, WriteTimeoutCutsAWriteShortAndSucceeds) {
    // Nobody reads the far end, so the pty fills up.
    ASSERT_TRUE(line.setTimeouts({0, 0, 0, 0, 200}));
    // 4 MiB is far more than a pty buffer holds, so the write must stall and be ended by the 200
    // ms write constant.
    Bytes big(4 << 20, 0x55);
    std::uint32_t written = 0;
    const auto start = Clock::now();
    // Running out of time counts as success; only the written count shows that the write was
    // short.
    EXPECT_TRUE(line.write(big.data(), static_cast<std::uint32_t>(big.size()), written));
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    EXPECT_LT(written, big.size());
    EXPECT_GE(ms, 150);
    EXPECT_LE(ms, 3000);
}

TEST_F(SerialLineTest, DeviceGoneFailsTheReadInsteadOfBlocking) {
    // Closing the master is the only thing that may end this read; the 2 s bound shows it does not
    // hang.
    ASSERT_TRUE(line.setTimeouts({0, 0, 0})); // would wait forever for data
    pty.closeMaster();
    std::uint8_t b[8];
    std::uint32_t got = 0;
    const auto start = Clock::now();
    EXPECT_FALSE(line.read(b, sizeof b, got));
    EXPECT_LT(Clock::now() - start, 2s);
    EXPECT_EQ(got, 0u);
    EXPECT_NE(line.lastError(), 0u);
    std::uint32_t written = 0;
    EXPECT_FALSE(line.write(b, sizeof b, written));
}

} // namespace
