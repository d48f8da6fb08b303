// The harness itself: a wrong slave or a fault that does not happen would
// make every tool test that leans on it meaningless.
#include "comm/serialline.h"
#include "serial/modbusslave.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace {

using serialtest::Bytes;
using serialtest::bytes;
using serialtest::ModbusSlave;
using serialtest::PtyPair;

TEST(VirtualInstrumentTest, FramesByLengthOrSilenceAndSendsUnsolicited) {
    PtyPair pty;
    serialtest::VirtualInstrument device(pty);
    std::vector<Bytes> requests;
    device.setHandler([&](const Bytes& request) {
        requests.push_back(request);
        return std::optional<Bytes>(Bytes(request.rbegin(), request.rend()));
    });
    device.setFrameLength(3);
    device.start();
    platform::SerialLine line;
    ASSERT_TRUE(line.open(pty.slavePath()));
    ASSERT_TRUE(line.setTimeouts({100, 0, 2000}));
    auto roundTrip = [&](std::string_view out, std::size_t expect) {
        std::uint32_t n = 0;
        EXPECT_TRUE(line.write(out.data(), static_cast<std::uint32_t>(out.size()), n));
        Bytes in(64);
        std::uint32_t got = 0;
        EXPECT_TRUE(line.read(in.data(), static_cast<std::uint32_t>(expect), got));
        in.resize(got);
        return in;
    };
    EXPECT_EQ(roundTrip("abcdef", 6), bytes("cbafed"));
    device.setFrameLength(0); // now by the quiet interval
    EXPECT_EQ(roundTrip("xyz1", 4), bytes("1zyx"));
    device.stop();
    EXPECT_EQ(requests.size(), 3u);

    device.start();
    device.send("hello");
    ASSERT_TRUE(device.waitUntilSent(2000));
    EXPECT_EQ(roundTrip("", 5), bytes("hello"));
}

class ModbusSlaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        slave.setRegister(0, 0x1234);
        slave.setRegister(1, 0xFFFE);
        slave.setRegister(99, 0x0063);
        slave.start();
        ASSERT_TRUE(line.open(pty.slavePath()));
        ASSERT_TRUE(line.setTimeouts({50, 0, 1500}));
    }

    // Sends a request and returns the answer (empty when none came).
    Bytes exchange(const Bytes& request, int readConstantMs = 1500) {
        std::uint32_t n = 0;
        EXPECT_TRUE(line.write(request.data(), static_cast<std::uint32_t>(request.size()), n));
        line.setTimeouts({50, 0, static_cast<std::uint32_t>(readConstantMs)});
        Bytes reply(256);
        std::uint32_t got = 0;
        EXPECT_TRUE(line.read(reply.data(), static_cast<std::uint32_t>(reply.size()), got));
        reply.resize(got);
        return reply;
    }

    PtyPair pty;
    ModbusSlave slave{pty};
    platform::SerialLine line;
};

TEST_F(ModbusSlaveTest, AnswersRegisterReadsWritesAndExceptions) {
    struct Case {
        const char* what;
        Bytes request; // without CRC
        Bytes reply;   // with CRC, as on the wire
    } cases[] = {
        {"read two registers",
         {1, 3, 0, 0, 0, 2},
         {0x01, 0x03, 0x04, 0x12, 0x34, 0xFF, 0xFE, 0x7E, 0xF5}},
        {"read one register", {1, 3, 0, 0, 0, 1}, {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}},
        {"read past the end", {1, 3, 0, 99, 0, 2}, serialtest::withCrc({1, 0x83, 2})},
        {"write one register",
         {1, 6, 0, 5, 0xAB, 0xCD},
         serialtest::withCrc({1, 6, 0, 5, 0xAB, 0xCD})},
        {"write past the end", {1, 6, 0, 100, 0, 1}, serialtest::withCrc({1, 0x86, 2})},
        {"unknown function, framed by silence", {1, 0x11}, serialtest::withCrc({1, 0x91, 1})},
        {"another address", {2, 3, 0, 0, 0, 1}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(exchange(serialtest::withCrc(c.request)), c.reply) << c.what;
    EXPECT_EQ(slave.registerValue(5), 0xABCD);
    EXPECT_EQ(serialtest::crc16(reinterpret_cast<const std::uint8_t*>("123456789"), 9), 0x4B37);
}

TEST_F(ModbusSlaveTest, IgnoresABadCrcAndServesTheNextRequest) {
    Bytes bad = serialtest::withCrc({1, 3, 0, 0, 0, 1});
    bad.back() ^= 0x01;
    EXPECT_TRUE(exchange(bad, 400).empty());
    EXPECT_EQ(slave.badFrames(), 1);
    EXPECT_EQ(exchange(serialtest::withCrc({1, 3, 0, 1, 0, 1})),
              serialtest::withCrc({1, 3, 2, 0xFF, 0xFE}));
}

TEST_F(ModbusSlaveTest, InjectsFaultsOnDemand) {
    const Bytes request = serialtest::withCrc({1, 3, 0, 0, 0, 1});
    const Bytes good = serialtest::withCrc({1, 3, 2, 0x12, 0x34});
    using Faults = serialtest::VirtualInstrument::Faults;
    struct Case {
        const char* what;
        Faults faults;
        Bytes expected;
    } cases[] = {
        {"dropped", {.drop = true}, {}},
        {"truncated", {.truncateTo = 3}, Bytes(good.begin(), good.begin() + 3)},
        {"corrupted",
         {.corruptAt = 3, .corruptMask = 0x0F},
         {0x01, 0x03, 0x02, 0x1D, 0x34, 0xB5, 0x33}},
        {"stray byte ahead",
         {.strayBefore = 0x00},
         {0x00, 0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}},
    };
    for (const Case& c : cases) {
        slave.injectNext(c.faults);
        EXPECT_EQ(exchange(request, 400), c.expected) << c.what;
    }
    EXPECT_EQ(exchange(request), good) << "faults apply to one answer only";

    // A delayed answer misses a short read and heads the next one.
    slave.injectNext({.delayMs = 600});
    EXPECT_TRUE(exchange(request, 200).empty());
    EXPECT_EQ(exchange(request, 1500), [&] {
        Bytes two = good;
        two.insert(two.end(), good.begin(), good.end());
        return two;
    }());

    slave.setSilent(true);
    EXPECT_TRUE(exchange(request, 300).empty());
    slave.setSilent(false);
}

TEST_F(ModbusSlaveTest, KeepsServingWhenTheToolClosesAndReopens) {
    const Bytes request = serialtest::withCrc({1, 3, 0, 0, 0, 1});
    ASSERT_FALSE(exchange(request).empty());
    ASSERT_TRUE(line.close());
    ASSERT_TRUE(line.open(pty.slavePath()));
    ASSERT_TRUE(line.purge(platform::PurgeRxClear));
    EXPECT_EQ(exchange(request), serialtest::withCrc({1, 3, 2, 0x12, 0x34}));
    // What the tool sent is on record, with times.
    const auto chunks = slave.chunks();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(slave.received().size(), 2 * request.size());
}

TEST(VirtualDevice, ServesRegistersOnThePathItPrintsUntilStdinCloses) {
    QProcess device;
    device.start(VIRTUALDEVICE_PATH, {});
    ASSERT_TRUE(device.waitForStarted(10000));
    ASSERT_TRUE(device.waitForReadyRead(10000));
    const std::string path = device.readLine().trimmed().toStdString();
    ASSERT_FALSE(path.empty());

    platform::SerialLine line;
    ASSERT_TRUE(line.open(path)) << path;
    ASSERT_TRUE(line.setTimeouts({100, 0, 3000}));
    const Bytes request = serialtest::withCrc({1, 3, 0, 0, 0, 3});
    std::uint32_t n = 0;
    ASSERT_TRUE(line.write(request.data(), static_cast<std::uint32_t>(request.size()), n));
    Bytes reply(11);
    ASSERT_TRUE(line.read(reply.data(), static_cast<std::uint32_t>(reply.size()), n));
    reply.resize(n);
    EXPECT_EQ(reply, serialtest::withCrc({1, 3, 6, 0x12, 0x34, 0xFF, 0xFE, 0x00, 0x02}));

    device.closeWriteChannel();
    EXPECT_TRUE(device.waitForFinished(10000));
    EXPECT_EQ(device.exitCode(), 0);
}

} // namespace
