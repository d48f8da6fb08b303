/*
 * Exercises OpenSerialPort, ReadSerialPort, WriteSerialPort and CloseSerialPort against a
 * pseudo-terminal pair that the fixture maps to COM1. Each test opens the port and then reads its
 * line settings and timeouts back through the handle. Failed opens are checked by the exact line
 * they print to stdout. Reads fill the global g_serialReadBuffer, and a failed write is checked
 * through the message box it shows, which MessageRecorder captures.
 */
#include "rtucheck/serialport.h"

#include "gui/messagerecorder.h"
#include "pty/ptypair.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sys/ioctl.h>
#include <thread>

using namespace rtucheck;
using platform::LineSettings;
using platform::Parity;
using platform::StopBits;

namespace {

using Clock = std::chrono::steady_clock;

// Uses the steady clock so that changes to the wall clock cannot distort the measured read times.
long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct OpenResult {
    PortHandle handle;
    std::string printed;
};

// Captures stdout around the open so that a failure can be checked by its printed line. The
// capture is ended before returning, so calls can follow one another.
OpenResult openCaptured(const char* name, std::int32_t baud, const char* parity,
                        std::int32_t dataBits, std::int32_t stopBits) {
    testing::internal::CaptureStdout();
    PortHandle handle = OpenSerialPort(name, baud, parity, dataBits, stopBits);
    return {handle, testing::internal::GetCapturedStdout()};
}

// An EXPECT rather than an ASSERT lets a function returning a value report the failure; it then
// returns default settings.
LineSettings settingsOf(const PortHandle& handle) {
    LineSettings settings;
    EXPECT_TRUE(handle->getConfig(settings));
    return settings;
}

class RtuPortRoutines : public testing::Test {
protected:
    // Maps the pair to COM1 so that opening "COM1" in the tests reaches this pair.
    void SetUp() override { pty.mapTo(1); }
    serialtest::PtyPair pty;
};

} // namespace

TEST_F(RtuPortRoutines, OpensWithTheGivenSettingsAndFixedTimeouts) {
    const OpenResult r = openCaptured("COM1", 9600, "None", 8, 2);
    ASSERT_TRUE(r.handle);
    EXPECT_EQ(r.printed, "");
    const LineSettings s = settingsOf(r.handle);
    EXPECT_EQ(s.baudRate, 9600);
    EXPECT_EQ(s.dataBits, 8);
    EXPECT_EQ(s.parity, Parity::None);
    EXPECT_EQ(s.stopBits, StopBits::Two);
    const platform::CommTimeouts t = r.handle->timeouts();
    // Reads have no interval limit and a fixed 100 ms total, whatever the byte count. Writes also
    // get a fixed 100 ms.
    EXPECT_EQ(t.readInterval, 0u);
    EXPECT_EQ(t.readTotalMultiplier, 0u);
    EXPECT_EQ(t.readTotalConstant, 100u);
    EXPECT_EQ(t.writeTotalMultiplier, 0u);
    EXPECT_EQ(t.writeTotalConstant, 100u);
}

TEST_F(RtuPortRoutines, ParityGoesByTheFirstCharacterAndOnlyTwoGivesTwoStopBits) {
    struct Case {
        const char* parity;
        std::int32_t stopBits;
        Parity wantParity;
        StopBits wantStop;
    };
    // Only the first letter counts, in either case; any other letter, or an empty string, gives no
    // parity. Stop bits are two only for 2, while 0 and 3 give one.
    const Case cases[] = {
        {"Even", 1, Parity::Even, StopBits::One}, {"e", 0, Parity::Even, StopBits::One},
        {"Odd", 3, Parity::Odd, StopBits::One},   {"o", 2, Parity::Odd, StopBits::Two},
        {"Mark", 1, Parity::Mark, StopBits::One}, {"m", 1, Parity::Mark, StopBits::One},
        {"S", 1, Parity::Space, StopBits::One},   {"space", 2, Parity::Space, StopBits::Two},
        {"None", 1, Parity::None, StopBits::One}, {"x", 1, Parity::None, StopBits::One},
        {"", 1, Parity::None, StopBits::One},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("parity \"") + c.parity + "\" stop " + std::to_string(c.stopBits));
        PortHandle handle = OpenSerialPort("COM1", 19200, c.parity, 7, c.stopBits);
        ASSERT_TRUE(handle);
        const LineSettings s = settingsOf(handle);
        EXPECT_EQ(s.parity, c.wantParity);
        EXPECT_EQ(s.stopBits, c.wantStop);
        EXPECT_EQ(s.dataBits, 7);
        // Closes the port after each case so the next case can open COM1 again, since a held port
        // is refused.
        EXPECT_TRUE(CloseSerialPort(handle));
    }
}

TEST_F(RtuPortRoutines, RefusedSettingsLeaveThePortFreeForTheNextOpen) {
    // Not one of the nine rates: refused without a line.
    OpenResult r = openCaptured("COM1", 14400, "None", 8, 1);
    EXPECT_FALSE(r.handle);
    EXPECT_EQ(r.printed, "");
    r = openCaptured("COM1", 600, "None", 8, 1);
    EXPECT_FALSE(r.handle);

    // Nine data bits: the driver refuses the state.
    r = openCaptured("COM1", 9600, "None", 9, 1);
    EXPECT_FALSE(r.handle);
    // The driver's refusal is reported as this exact line, trailing blank included, and no handle
    // is returned.
    EXPECT_EQ(r.printed, "SetCommstate() fail! \n");

    // Only the low byte of the data bits counts: 0x108 is 8.
    r = openCaptured("COM1", 115200, "None", 0x108, 1);
    ASSERT_TRUE(r.handle);
    EXPECT_EQ(settingsOf(r.handle).dataBits, 8);
    EXPECT_EQ(settingsOf(r.handle).baudRate, 115200);
}

TEST_F(RtuPortRoutines, MissingAndHeldPortsReportTheSystemCode) {
    // Points COM9 at a path that does not exist, so the open fails and prints the system's code
    // for that failure.
    qputenv("COM9_DEVICE", "/dev/rtucheck-no-such-port");
    OpenResult r = openCaptured("COM9", 9600, "None", 8, 1);
    qunsetenv("COM9_DEVICE");
    EXPECT_FALSE(r.handle);
    EXPECT_EQ(r.printed, "CreateFile() 2 fail! \n");

    PortHandle first = OpenSerialPort("COM1", 9600, "None", 8, 1);
    ASSERT_TRUE(first);
    // A second open of a port that is still held fails with a different system code.
    r = openCaptured("COM1", 9600, "None", 8, 1);
    EXPECT_FALSE(r.handle);
    EXPECT_EQ(r.printed, "CreateFile() 5 fail! \n");
    ASSERT_TRUE(CloseSerialPort(first));
    // Closing also empties the handle passed in, and it frees COM1 for a new open.
    EXPECT_FALSE(first);
    EXPECT_TRUE(OpenSerialPort("COM1", 9600, "None", 8, 1));
}

TEST_F(RtuPortRoutines, OpeningDropsWhatWaitedInTheDriver) {
    // Left over from an earlier user of the port, who still has it open and
    // so sees them waiting in the driver before the open.
    const int earlierUser = pty.holdSlave();
    ASSERT_GE(earlierUser, 0);
    ASSERT_TRUE(pty.writeAll(serialtest::bytes({1, 2, 3, 4, 5})));
    int waiting = 0;
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    // Polls FIONREAD every 2 ms, for up to five seconds, until all five bytes are queued.
    while (waiting < 5 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_EQ(::ioctl(earlierUser, FIONREAD, &waiting), 0);
    }
    ASSERT_EQ(waiting, 5);
    PortHandle handle = OpenSerialPort("COM1", 9600, "None", 8, 1);
    ASSERT_TRUE(handle);
    // The open must discard the queued bytes, so the first read finds none.
    EXPECT_EQ(ReadSerialPort(handle), 0u);
}

TEST_F(RtuPortRoutines, AReadTakesItsHundredMillisecondsAndAtMostHundredBytes) {
    PortHandle handle = OpenSerialPort("COM1", 9600, "None", 8, 1);
    ASSERT_TRUE(handle);

    auto start = Clock::now();
    // With nothing waiting, the read returns only at its 100 ms total timeout; 90 ms leaves room
    // for timer slack.
    EXPECT_EQ(ReadSerialPort(handle), 0u);
    const auto emptyMs = msSince(start);
    EXPECT_GE(emptyMs, 90);
    EXPECT_LT(emptyMs, 3000);

    // 130 bytes: the first read takes 100 of them, the next one the rest.
    serialtest::Bytes reply(130);
    for (std::size_t i = 0; i < reply.size(); ++i)
        reply[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(pty.writeAll(reply));
    // The 50 ms pause lets all 130 bytes reach the driver before the read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // A read takes at most 100 bytes, starting with the first byte written.
    ASSERT_EQ(ReadSerialPort(handle), 100u);
    EXPECT_EQ(g_serialReadBuffer[0], 0);
    EXPECT_EQ(g_serialReadBuffer[99], 99);

    // Waiting bytes do not end a read early: there is no interval limit.
    start = Clock::now();
    ASSERT_EQ(ReadSerialPort(handle), 30u);
    EXPECT_GE(msSince(start), 90);
    EXPECT_EQ(g_serialReadBuffer[0], 100);
    EXPECT_EQ(g_serialReadBuffer[29], 129);
}

TEST_F(RtuPortRoutines, AFailedWriteShowsTheSystemTextInAnUnownedBox) {
    testgui::MessageRecorder boxes;
    PortHandle handle = OpenSerialPort("COM1", 9600, "None", 8, 1);
    ASSERT_TRUE(handle);
    const std::uint8_t frame[] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_NE(WriteSerialPort(frame, sizeof frame, handle), 0);
    EXPECT_EQ(pty.readExactly(8, 2000), serialtest::Bytes(frame, frame + 8));
    // A successful write shows no box.
    EXPECT_EQ(boxes.size(), 0);

    // With the master side closed, the next write fails. It shows one box with no owner, the
    // caption "GetLastError", an information icon and the system's text for the handle's last
    // error.
    pty.closeMaster();
    EXPECT_EQ(WriteSerialPort(frame, sizeof frame, handle), 0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().captionBytes, "GetLastError");
    EXPECT_EQ(boxes.last().textBytes, platform::systemErrorText(handle->lastError()));
    EXPECT_EQ(boxes.last().icon, platform::ui::MessageIcon::Information);
    EXPECT_EQ(boxes.last().owner, nullptr);
    // Reads on the broken port return 0.
    EXPECT_EQ(ReadSerialPort(handle), 0u);
}
