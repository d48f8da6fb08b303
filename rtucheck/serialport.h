#pragma once
// The three port routines of the tester: open one port by name with fixed
// queues and time-outs and the given line settings, write one block, make
// one read of at most 100 bytes. They keep no open ports; the caller owns
// the handle and closes it with CloseSerialPort.

#include "comm/serialline.h"

#include <cstdint>
#include <memory>

namespace rtucheck {

// An open port; empty when opening failed.
using PortHandle = std::shared_ptr<platform::SerialLine>;

constexpr std::uint32_t kReadBufferSize = 100;
constexpr std::uint32_t kQueueSize = 20480;
constexpr std::uint32_t kTimeoutMs = 100;

// Every read fills it from its first byte; copy what you need at once.
extern std::uint8_t g_serialReadBuffer[kReadBufferSize];

// Only 300 ... 115200 baud (nine rates) are accepted. Parity by the first
// character: E/e even, O/o odd, M/m mark, S/s space, anything else none.
// Stop bits 2 gives two, anything else one. The low byte of dataBits is used.
// A failure prints its diagnostic line on stdout and leaves nothing open.
PortHandle OpenSerialPort(const char* portName, std::int32_t baudRate, const char* parity,
                          std::int32_t dataBits, std::int32_t stopBits);

// Non-zero when the write call succeeded; after a failure the system's text
// has been shown in a box captioned "GetLastError" with no owner.
int WriteSerialPort(const std::uint8_t* bytes, std::uint32_t length, const PortHandle& handle);

// Bytes read into g_serialReadBuffer (0..100); 0 also when the read failed.
std::uint32_t ReadSerialPort(const PortHandle& handle);

// Closes the port; false when the close failed (the handle is kept then).
bool CloseSerialPort(PortHandle& handle);

} // namespace rtucheck
