/*
 * Implements a Modbus RTU slave on VirtualInstrument. process() receives the unframed bytes and
 * cuts them into frames, and reply() builds each answer, which answer() queues with the faults in
 * force. Functions 1 to 6 and 15 to 16 are framed by the length their header implies; any other
 * function waits for the quiet interval and takes whatever arrived as one frame. After a CRC
 * failure in a length-framed frame, input is discarded until the line goes quiet. m_regMutex
 * guards the registers, which test threads set and read while reply() runs on the instrument
 * thread.
 */
#include "modbusslave.h"

namespace serialtest {

namespace {

constexpr std::size_t kMinFrame = 4; // address, function, CRC

// The request length a function implies, once enough of it is in; 0 when
// the function has no fixed layout (framed by silence then).
std::size_t expectedLength(const Bytes& pending) {
    // With fewer than two bytes the function is not known yet.
    if (pending.size() < 2)
        return 0;
    switch (pending[1]) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return 8;
    case 15:
    case 16:
        // Byte 6 is the data byte count, so the frame is 7 header bytes, the data and 2 CRC bytes;
        // a count of 4 gives 13. Before byte 6 arrives the length is unknown (0).
        return pending.size() >= 7 ? 9u + pending[6] : 0;
    default:
        return 0;
    }
}

bool crcOk(const Bytes& frame) {
    if (frame.size() < kMinFrame)
        return false;
    // The CRC covers all but the last two bytes, which hold it low byte first: 01 03 00 00 00 01
    // has CRC 0x0A84 and ends 84 0A.
    const std::uint16_t crc = crc16(frame.data(), frame.size() - 2);
    return frame[frame.size() - 2] == (crc & 0xFF) && frame[frame.size() - 1] == (crc >> 8);
}

Bytes exception(std::uint8_t address, std::uint8_t function, std::uint8_t code) {
    // The function with its high bit set: function 3 refused with code 2 becomes address, 0x83, 02
    // and the CRC.
    return withCrc({address, static_cast<std::uint8_t>(function | 0x80), code});
}

} // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

Bytes withCrc(Bytes message) {
    const std::uint16_t crc = crc16(message.data(), message.size());
    message.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    message.push_back(static_cast<std::uint8_t>(crc >> 8));
    return message;
}

ModbusSlave::ModbusSlave(PtyPair& line, std::uint8_t address, std::size_t registers)
    : VirtualInstrument(line), m_address(address), m_registers(registers, 0) {
    // Replaces the base default of 20 ms.
    setQuietInterval(100);
}

ModbusSlave::~ModbusSlave() {
    stop();
}

void ModbusSlave::setRegister(std::size_t index, std::uint16_t value) {
    std::lock_guard lock(m_regMutex);
    // at() throws std::out_of_range for an index past the register count.
    m_registers.at(index) = value;
}

std::uint16_t ModbusSlave::registerValue(std::size_t index) const {
    std::lock_guard lock(m_regMutex);
    return m_registers.at(index);
}

int ModbusSlave::requestsServed() const {
    return m_served;
}
int ModbusSlave::badFrames() const {
    return m_badFrames;
}

void ModbusSlave::process(Bytes& pending, bool quiet) {
    if (quiet) {
        // The silent interval ends every frame: answer a complete one of
        // unknown layout, drop anything partial.
        if (!m_discardUntilQuiet && pending.size() >= kMinFrame && expectedLength(pending) == 0) {
            if (crcOk(pending)) {
                if (auto r = reply(pending))
                    answer(std::move(*r));
            } else {
                ++m_badFrames;
            }
        } else if (!pending.empty() && !m_discardUntilQuiet) {
            // Partial or too-short leftovers count as bad, unless they were already being
            // discarded.
            ++m_badFrames;
        }
        pending.clear();
        // Silence restores sync, so discarding stops here.
        m_discardUntilQuiet = false;
        return;
    }
    if (m_discardUntilQuiet) {
        pending.clear();
        return;
    }
    for (;;) {
        const std::size_t length = expectedLength(pending);
        // Either the layout gives no length yet, so the frame waits for silence, or the frame is
        // not complete.
        if (length == 0 || pending.size() < length)
            return;
        Bytes frame(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(length));
        if (!crcOk(frame)) {
            // Lost sync: wait for the line to go quiet before the next frame.
            ++m_badFrames;
            pending.clear();
            m_discardUntilQuiet = true;
            return;
        }
        if (auto r = reply(frame))
            answer(std::move(*r));
    }
}

std::optional<Bytes> ModbusSlave::reply(const Bytes& frame) {
    const std::uint8_t address = frame[0];
    const std::uint8_t function = frame[1];
    // Frames for other addresses get no reply and are not counted; address 0 is a broadcast and is
    // acted on.
    if (address != m_address && address != 0)
        return std::nullopt;
    std::optional<Bytes> out;
    auto word = [&](std::size_t i) {
        return static_cast<std::uint16_t>((frame[i] << 8) | frame[i + 1]);
    };
    // Function 3 always arrives with 8 bytes here; functions 1, 2, 4, 5, 15 and 16 fall to the
    // illegal-function exception.
    if (function == 3 && frame.size() == 8) {
        const std::uint16_t start = word(2);
        const std::uint16_t count = word(4);
        std::lock_guard lock(m_regMutex);
        // A count of 1 to 125 is accepted; with 100 registers, start 98 and count 3 reach 101 and
        // get code 2.
        if (count < 1 || count > 125) {
            out = exception(m_address, function, 3);
        } else if (std::size_t(start) + count > m_registers.size()) {
            out = exception(m_address, function, 2);
        } else {
            // At most 125 registers, so the byte count 2 * count (up to 250) fits in one byte.
            Bytes r{m_address, 3, static_cast<std::uint8_t>(2 * count)};
            for (std::size_t i = start; i < std::size_t(start) + count; ++i) {
                r.push_back(static_cast<std::uint8_t>(m_registers[i] >> 8));
                r.push_back(static_cast<std::uint8_t>(m_registers[i] & 0xFF));
            }
            out = withCrc(std::move(r));
        }
    } else if (function == 6 && frame.size() == 8) {
        const std::uint16_t index = word(2);
        std::lock_guard lock(m_regMutex);
        if (index >= m_registers.size()) {
            out = exception(m_address, function, 2);
        } else {
            m_registers[index] = word(4);
            out = frame; // the echo of the request
        }
    } else {
        out = exception(m_address, function, 1);
    }
    // Counts every frame for this slave, exceptions and broadcasts included.
    ++m_served;
    if (address == 0)
        return std::nullopt; // broadcasts are acted on, never answered
    return out;
}

} // namespace serialtest
