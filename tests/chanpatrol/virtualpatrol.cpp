/*
 * Simulates the patrol instrument: the constructor fills six groups of sixteen values and gives
 * VirtualInstrument a handler for 6-byte frames. answerTo checks each frame and takes the group
 * from its command byte; answerFor encodes that group as sign-magnitude words after a header and
 * ends with the byte sum. m_mutex guards m_values, so setValue and value may run while an answer
 * is built.
 */
#include "virtualpatrol.h"

#include "stationprobe/station.h"

#include <algorithm>
#include <cstdio>
#include <span>

namespace patroltest {

using serialtest::Bytes;

VirtualPatrol::VirtualPatrol(serialtest::PtyPair& line, std::uint8_t unit)
    : VirtualInstrument(line), m_unit(unit) {
    m_values[0] = {-32767, -32767, 8494,   -32767, -32767, -13007, 4489,   175,
                   -10000, -10000, -18952, -32767, -32767, -32767, -10151, 4096};
    // The other data groups count on from their channel numbers; status
    // words are small bit patterns.
    for (int group = 1; group < kGroups; ++group)
        for (int k = 0; k < kValues; ++k)
            m_values[group][k] = group < 3 ? 100 * (16 * group + k + 1) : (k % 3) << (group - 3);
    setFrameLength(6);
    setHandler([this](const Bytes& query) { return answerTo(query); });
}

VirtualPatrol::~VirtualPatrol() {
    // Stops first, while the members the handler reaches through this still exist.
    stop();
}

void VirtualPatrol::setValue(int group, int k, std::int32_t value) {
    std::lock_guard lock(m_mutex);
    // Clamping keeps magnitudes within 15 bits, so -32768 is stored as -32767; at() throws on a
    // bad group or index.
    m_values.at(group).at(k) = std::clamp(value, -32767, 32767);
}

std::int32_t VirtualPatrol::value(int group, int k) const {
    std::lock_guard lock(m_mutex);
    return m_values.at(group).at(k);
}

Bytes VirtualPatrol::answerFor(int group) const {
    Bytes answer{stationprobe::StationAnswer::kStart, m_unit, 2 * kValues};
    std::lock_guard lock(m_mutex);
    for (std::int32_t v : m_values.at(group)) {
        // -13007 becomes 0x8000 | 0x32CF = 0xB2CF; zero stays 0x0000, never 0x8000.
        const int word = (v < 0 ? 0x8000 : 0) | (v < 0 ? -v : v);
        answer.push_back(static_cast<std::uint8_t>(word >> 8));
        answer.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    answer.push_back(stationprobe::ByteSum(answer));
    return answer;
}

std::optional<Bytes> VirtualPatrol::answerTo(const Bytes& query) {
    if (query.size() != 6 || query[0] != stationprobe::StationRequest::kStart ||
        query[1] != m_unit || query[5] != stationprobe::ByteSum(std::span(query).first(5)))
        return std::nullopt;
    // A command byte of 0xA3 gives group 3; bytes 3 and 4 must also be zero.
    const int group = query[2] - 0xA0;
    if (group < 0 || group >= kGroups || query[3] != 0 || query[4] != 0)
        return std::nullopt;
    return answerFor(group);
}

std::string hexText(const Bytes& bytes) {
    std::string text;
    char pair[4];
    for (std::uint8_t b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X ", b);
        text += pair;
    }
    return text;
}

} // namespace patroltest
