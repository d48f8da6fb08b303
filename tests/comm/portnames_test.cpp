/*
 * Tests how port names become device paths. A `COMn_DEVICE` environment variable overrides the
 * mapping; without one, `COMn` falls back to `/dev/ttyS(n-1)`, and a path is used as typed. The
 * fixture sets the variables before each test and removes them after, so every test sees the same
 * mapping. The other tests cover how typed names are cut to length, how names that are no port
 * fail, and how the port list agrees with the per-number lookup.
 */
#include "comm/portnames.h"
#include "comm/serialline.h"

#include <QByteArray>
#include <QtGlobal>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

class PortNames : public ::testing::Test {
protected:
    void SetUp() override {
        // COM1 and COM7 get overrides; COM2 is unset explicitly so that an inherited value cannot
        // hide the ttyS fallback.
        qputenv("COM1_DEVICE", QByteArray("/dev/ttyUSB7"));
        qunsetenv("COM2_DEVICE");
        qputenv("COM7_DEVICE", QByteArray("/tmp/some-adapter"));
    }
    void TearDown() override {
        qunsetenv("COM1_DEVICE");
        qunsetenv("COM7_DEVICE");
    }
};

// Prefix matching ignores case ("com1", "Com2"). The fallback subtracts one: COM2 gives ttyS1 and
// COM10 gives ttyS9. Anything that is not a COM name passes through unchanged.
TEST_F(PortNames, ResolveThroughTheEnvironmentThenTtyS) {
    struct Case {
        const char* name;
        const char* device;
    } cases[] = {
        {"COM1", "/dev/ttyUSB7"}, {"com1", "/dev/ttyUSB7"},     {"Com2", "/dev/ttyS1"},
        {"COM10", "/dev/ttyS9"},  {"/dev/pts/3", "/dev/pts/3"}, {"./ttyfake", "./ttyfake"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::resolvePortName(c.name), c.device) << c.name;
    EXPECT_EQ(platform::devicePathForPort(3), "/dev/ttyS2");
    // The numeric lookup consults the same environment override as the name lookup.
    EXPECT_EQ(platform::devicePathForPort(1), "/dev/ttyUSB7");
}

// A plain name is cut to its first nine characters, so "COM123456789" becomes "COM123456". Any
// name holding a '/' is kept whole, even when it is not an absolute path.
TEST(TypedPortName, KeepsNineCharactersButAPathWhole) {
    struct Case {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"COM1", "COM1"},
        {"COM123456789", "COM123456"},
        {"", ""},
        {"/dev/serial/by-id/usb-adapter", "/dev/serial/by-id/usb-adapter"},
        {"tty/longer than nine", "tty/longer than nine"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::typedPortName(c.typed), c.kept) << c.typed;
}

TEST_F(PortNames, NamesThatAreNoPortFailToOpenAsMissing) {
    // A zero number, a non-digit, an empty name, another prefix and a bare "COM" all fail the same
    // way, with file-not-found rather than a parameter error.
    for (const char* name : {"COM0", "COMX", "", "LPT1", "COM"}) {
        platform::SerialLine line;
        EXPECT_FALSE(line.open(name)) << name;
        EXPECT_EQ(line.lastError(), platform::win32::ErrorFileNotFound) << name;
    }
}

TEST_F(PortNames, AvailablePortsListTheMappedNumbers) {
    // COM7 is present only because of the fixture's override.
    const auto ports = platform::availablePorts();
    auto com7 = std::find_if(ports.begin(), ports.end(),
                             [](const platform::PortChoice& p) { return p.number == 7; });
    ASSERT_NE(com7, ports.end());
    EXPECT_EQ(com7->name, "COM7");
    EXPECT_EQ(com7->device, "/tmp/some-adapter");
    // A numbered entry opens what its COMn name opens.
    for (const platform::PortChoice& p : ports)
        if (p.number > 0) {
            // Checked for every numbered entry, so the list and devicePathForPort can never
            // disagree about the same number.
            EXPECT_EQ(p.device, platform::devicePathForPort(p.number)) << p.name;
        }
}

} // namespace
