#pragma once
// A pseudo-terminal pair standing in for a serial cable. The test keeps the
// master end; the tool opens the slave path, directly or as COMn:
//
//   serialtest::PtyPair pty;
//   pty.mapTo(1);                          // COM1_DEVICE=<slave path>
//   platform::SerialLine line;
//   ASSERT_TRUE(line.open("COM1"));
//   pty.writeAll("\x01\x03");              // bytes the device sends
//   auto sent = pty.readExactly(8, 2000);  // bytes the tool wrote
//
// The slave may be closed and opened again by the tool at any time; while
// it is closed, reads here simply wait. closeMaster() makes the device go
// away (the tool's reads then fail with a hang-up).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace serialtest {

using Bytes = std::vector<std::uint8_t>;

Bytes bytes(std::string_view text);
Bytes bytes(std::initializer_list<int> values);

class PtyPair {
public:
    PtyPair(); // throws std::runtime_error when no pty can be had
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    const std::string& slavePath() const { return m_slavePath; }
    int masterFd() const { return m_master; } // non-blocking
    bool isMasterOpen() const { return m_master >= 0; }

    // Sets COMn_DEVICE to the slave path; the destructor unsets it again.
    void mapTo(int comNumber);

    // Writes every byte, waiting while the tool has not read enough;
    // false on time-out or a closed master.
    bool writeAll(const void* data, std::size_t n, int timeoutMs = 5000);
    bool writeAll(std::string_view data, int timeoutMs = 5000);
    bool writeAll(const Bytes& data, int timeoutMs = 5000);

    // Up to `n` bytes; fewer when `timeoutMs` passes first.
    Bytes readExactly(std::size_t n, int timeoutMs);
    // Everything that arrives within `ms`.
    Bytes readFor(int ms);
    // Drops what the tool has written so far.
    void discardInput();

    void closeMaster();

    // Opens the slave as another program on the line would and keeps it open
    // until destruction (call it before the tool opens the slave, which takes
    // it exclusively). Input then waits in the driver for whoever opens the
    // slave next, and after closeMaster() the slave's path is gone for good:
    // no terminal opened meanwhile, by this test or one beside it, gets it.
    // Returns the descriptor (blocking), -1 when the slave could not be opened.
    int holdSlave();

private:
    int m_master = -1;
    int m_heldSlave = -1;
    std::string m_slavePath;
    std::vector<std::string> m_mapped;
};

} // namespace serialtest
