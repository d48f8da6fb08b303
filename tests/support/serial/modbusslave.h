#pragma once
// A Modbus RTU slave on a PtyPair: holding registers, Read Holding Registers
// (3) and Write Single Register (6), exception replies 01 (illegal function),
// 02 (illegal address) and 03 (illegal value). Frames with a bad CRC, or for
// another address, get no answer. Requests of known functions are framed by
// their length, others by the silent interval (default 100 ms).
//
//   serialtest::PtyPair pty;
//   pty.mapTo(1);
//   serialtest::ModbusSlave slave(pty);          // address 1, 100 registers
//   slave.setRegister(0, 0x1234);
//   slave.start();
//   // the tool sends 01 03 00 00 00 01 84 0A, gets 01 03 02 12 34 B5 33
//   slave.injectNext({.corruptAt = 3});          // faults as VirtualInstrument
//
// crc16() and withCrc() are the harness's own CRC-16/MODBUS.

#include "virtualinstrument.h"

namespace serialtest {

std::uint16_t crc16(const std::uint8_t* data, std::size_t n);
// The message followed by its CRC, low byte first.
Bytes withCrc(Bytes message);

class ModbusSlave : public VirtualInstrument {
public:
    explicit ModbusSlave(PtyPair& line, std::uint8_t address = 1, std::size_t registers = 100);
    ~ModbusSlave() override;

    void setRegister(std::size_t index, std::uint16_t value);
    std::uint16_t registerValue(std::size_t index) const;
    std::uint8_t address() const { return m_address; }
    // Requests answered, and frames ignored for a bad CRC.
    int requestsServed() const;
    int badFrames() const;

protected:
    void process(Bytes& pending, bool quiet) override;

private:
    std::optional<Bytes> reply(const Bytes& frame);

    const std::uint8_t m_address;
    mutable std::mutex m_regMutex;
    std::vector<std::uint16_t> m_registers;
    std::atomic<int> m_served{0};
    std::atomic<int> m_badFrames{0};
    bool m_discardUntilQuiet = false; // instrument thread only
};

} // namespace serialtest
