#pragma once
// The terminal-device calls that SerialLine and ComPort share: exclusive
// open, raw line settings and modem lines. Internal to the comm library.

#include "comm/linesettings.h"

#include <cstdint>
#include <string>

namespace platform::tty {

// Opens `path` for reading and writing, non-blocking, in raw mode, held
// exclusively (flock and TIOCEXCL) against this and other processes.
// Returns the descriptor, or -1 with `error` set to 2 (no such device) or
// 5 (in use, or not allowed).
int openExclusive(const std::string& path, std::uint32_t& error);
void closeDevice(int fd);

// A pseudo-terminal has no character format: the kernel keeps its baud and
// stop bits but always reports 8 data bits and no parity.
bool isPseudoTerminal(int fd);

// The present settings as the driver reports them.
bool readSettings(int fd, LineSettings& settings);
// Applies baud, data bits, parity and stop bits with no flow control.
// Refused settings (data bits outside 5..8, baud <= 0, a rate or format the
// driver does not take) leave the former settings and give false. On a
// pseudo-terminal data bits and parity are not checked (see above).
bool applySettings(int fd, const LineSettings& settings);

// Raises or drops DTR or RTS. A device without modem lines (a
// pseudo-terminal) counts as success.
bool setDtr(int fd, bool on);
bool setRts(int fd, bool on);
// What DTR and RTS are now, where the device has them.
void readModemLines(int fd, LineSettings& settings);

int bytesWaitingIn(int fd);
int bytesWaitingOut(int fd);

// errno values that mean the device went away (pty far end closed, adapter
// unplugged).
bool isDeviceGone(int err);

} // namespace platform::tty
