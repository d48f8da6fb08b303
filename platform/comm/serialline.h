#pragma once
// Blocking port calls with the time-out rules of the system the tools were
// written for: one exclusive open, queue sizes, line settings, read and write
// time-outs, purge, error clearing, DTR. Failures leave a Windows-style error
// code in lastError() (2: no such port, 5: port in use, 6: not open).

#include "comm/linesettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// Read and write time-outs in milliseconds, with the classic rules:
// a read ends when `max` bytes are in, when the gap after a received byte
// exceeds readInterval (0: no interval limit), or when readTotalMultiplier *
// max + readTotalConstant has passed since it began (both 0: no total limit).
// All zero: the read blocks until `max` bytes are in.
// readInterval == MAXDWORD with both totals 0: return at once with what waits.
struct CommTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

enum PurgeFlags : unsigned {
    PurgeTxAbort = 0x1,
    PurgeRxAbort = 0x2,
    PurgeTxClear = 0x4,
    PurgeRxClear = 0x8,
};

namespace win32 {
constexpr std::uint32_t ErrorSuccess = 0;
constexpr std::uint32_t ErrorFileNotFound = 2;
constexpr std::uint32_t ErrorAccessDenied = 5;
constexpr std::uint32_t ErrorInvalidHandle = 6;
constexpr std::uint32_t ErrorGenFailure = 31;
constexpr std::uint32_t ErrorInvalidParameter = 87;
constexpr std::uint32_t ErrorSemTimeout = 121;
constexpr std::uint32_t ErrorOperationAborted = 995;
constexpr std::uint32_t ErrorIoDevice = 1117;
} // namespace win32

// The system's text for an error code, as the system message table words it
// (e.g. 2: "The system cannot find the file specified.\r\n").
std::string systemErrorText(std::uint32_t code);

class SerialLine {
public:
    SerialLine();
    ~SerialLine(); // closes
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // `name` is "COMn" (resolved as portnames.h says) or a device path.
    // Exclusive: a second open of the same device fails with 5.
    bool open(const std::string& name);
    bool isOpen() const;
    bool close();

    bool setupQueues(std::uint32_t inSize, std::uint32_t outSize);
    // Reads the line's present settings; before any setConfig these are
    // what the driver reports.
    bool getConfig(LineSettings& settings);
    // Refused (87) for data bits other than 5..8, baud <= 0, or a rate the
    // driver does not take; the line keeps its former settings then.
    bool setConfig(const LineSettings& settings);
    bool setTimeouts(const CommTimeouts& timeouts);
    CommTimeouts timeouts() const;
    bool purge(unsigned flags);
    // Clears the error state; reports the bytes waiting in and out.
    bool clearError(std::uint32_t* inQueue = nullptr, std::uint32_t* outQueue = nullptr);
    bool setEventMask(std::uint32_t mask);
    bool setDtr(bool on);
    bool setRts(bool on);

    // One read of at most `max` bytes under the read time-outs; `got` is set
    // to 0 first. Returns false on failure (not open, device gone).
    bool read(void* buffer, std::uint32_t max, std::uint32_t& got);
    // One write of the block under the write time-outs; a write cut short by
    // the time-out still succeeds with `written` < len.
    bool write(const void* buffer, std::uint32_t len, std::uint32_t& written);

    std::uint32_t lastError() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace platform
