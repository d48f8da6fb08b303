/*
 * Wraps platform::SerialLine in free functions that open, write, read and close a port through a
 * shared handle. OpenSerialPort runs a fixed sequence: event mask, queues, purge, timeouts,
 * reading the line settings, checking the baud, writing the settings and raising DTR. It returns
 * an empty handle when any step fails. Reads land in the global g_serialReadBuffer, so a caller
 * must use the returned count before the next read replaces it. Most open failures print a line to
 * stdout, and a write failure shows a message box.
 */
#include "serialport.h"

#include "ui/messagebox.h"

#include <array>
#include <cstdio>

namespace rtucheck {

// Every handle shares this buffer, and each ReadSerialPort writes into it from the front.
std::uint8_t g_serialReadBuffer[kReadBufferSize];

namespace {

// The receive-character event, the only one requested in the event mask.
constexpr std::uint32_t kEvRxChar = 0x0001;
constexpr std::array<std::int32_t, 9> kBaudRates = {300,   1200,  2400,  4800,  9600,
                                                    19200, 38400, 57600, 115200};

void diagnostic(const char* line) {
    std::fputs(line, stdout);
    std::fputs("\n", stdout);
    std::fflush(stdout);
}

platform::Parity parityOf(const char* text) {
    // Only the first character counts: "Even", "e" and "EVEN" all give even parity. A null, empty
    // or unknown text gives none.
    switch (text ? text[0] : '\0') {
    case 'E':
    case 'e':
        return platform::Parity::Even;
    case 'O':
    case 'o':
        return platform::Parity::Odd;
    case 'M':
    case 'm':
        return platform::Parity::Mark;
    case 'S':
    case 's':
        return platform::Parity::Space;
    default:
        return platform::Parity::None;
    }
}

// Only these nine rates are accepted; 14400, for example, is refused.
bool acceptedBaud(std::int32_t baud) {
    for (std::int32_t b : kBaudRates) {
        if (b == baud)
            return true;
    }
    return false;
}

} // namespace

PortHandle OpenSerialPort(const char* portName, std::int32_t baudRate, const char* parity,
                          std::int32_t dataBits, std::int32_t stopBits) {
    auto line = std::make_shared<platform::SerialLine>();
    if (!line->open(portName ? portName : "")) {
        char text[64];
        // Prints the system error code of the failed open.
        std::snprintf(text, sizeof text, "CreateFile() %d fail! ",
                      static_cast<int>(line->lastError()));
        diagnostic(text);
        return {};
    }
    // Each later step closes the port before it reports, so nothing stays open.
    auto fail = [&line](const char* text) {
        line->close();
        diagnostic(text);
        return PortHandle{};
    };
    if (!line->setEventMask(kEvRxChar))
        return fail("SetCommMask() fail! ");
    if (!line->setupQueues(kQueueSize, kQueueSize))
        return fail("SetupComm() fail! ");
    if (!line->purge(platform::PurgeTxAbort | platform::PurgeRxAbort | platform::PurgeTxClear |
                     platform::PurgeRxClear))
        return fail("PurgeComm() fail! ");
    platform::CommTimeouts timeouts;
    timeouts.readTotalConstant = kTimeoutMs;
    timeouts.writeTotalConstant = kTimeoutMs;
    if (!line->setTimeouts(timeouts))
        return fail("SetCommTimeouts() fail! ");
    platform::LineSettings settings;
    if (!line->getConfig(settings))
        return fail("GetCommState() fail! ");
    // The baud is checked only after the earlier steps succeed. A rate not in the list closes the
    // port with no diagnostic line.
    if (!acceptedBaud(baudRate)) {
        line->close();
        return {};
    }
    settings.baudRate = baudRate;
    // Only the low byte of dataBits is kept.
    settings.dataBits = static_cast<std::uint8_t>(dataBits & 0xFF);
    settings.parity = parityOf(parity);
    // Any stop-bit value other than 2 gives one stop bit, so 0 and 1 act alike.
    settings.stopBits = stopBits == 2 ? platform::StopBits::Two : platform::StopBits::One;
    settings.dtr = true;
    settings.rts = true;
    if (!line->setConfig(settings))
        return fail("SetCommstate() fail! ");
    if (!line->setDtr(true))
        return fail("EscapeCommFunction() fail! ");
    return line;
}

int WriteSerialPort(const std::uint8_t* bytes, std::uint32_t length, const PortHandle& handle) {
    std::uint32_t written = 0;
    // An empty handle fails as a closed one would, with its box.
    const bool ok = handle && handle->write(bytes, length, written);
    if (ok)
        return 1;
    // An empty handle reports ErrorInvalidHandle, so the box still has a system error text to
    // show.
    const std::uint32_t code = handle ? handle->lastError() : platform::win32::ErrorInvalidHandle;
    platform::ui::messageBox(nullptr, platform::systemErrorText(code), "GetLastError",
                             platform::ui::MessageIcon::Information);
    return 0;
}

std::uint32_t ReadSerialPort(const PortHandle& handle) {
    std::uint32_t got = 0;
    // An empty handle and a failed read both return 0, the same value as a read that got no bytes.
    if (!handle || !handle->read(g_serialReadBuffer, kReadBufferSize, got))
        return 0;
    return got;
}

bool CloseSerialPort(PortHandle& handle) {
    // A failed close leaves the handle set.
    if (!handle || !handle->close())
        return false;
    // Only this reference is dropped; other copies of the shared handle keep the line object
    // alive.
    handle.reset();
    return true;
}

} // namespace rtucheck
