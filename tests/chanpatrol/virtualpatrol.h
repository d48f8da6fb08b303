#pragma once
// A 48-channel patrol instrument on the far end of a pseudo-terminal. It
// takes 6-byte station queries for its unit with the command 0xA0 + group
// (groups 0 to 5: data 1-16, 17-32, 33-48, then status words 1-16, 17-32,
// 33-48) and answers each with 36 bytes: 0xAC, the unit, 0x20, the group's
// 16 values as sign-magnitude numbers and the byte sum. Frames for another
// unit, with a wrong sum or another command get no answer. Group 0 starts
// as the values of the worked example answer.

#include "serial/virtualinstrument.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace patroltest {

class VirtualPatrol : public serialtest::VirtualInstrument {
public:
    static constexpr int kGroups = 6;
    static constexpr int kValues = 16;

    explicit VirtualPatrol(serialtest::PtyPair& line, std::uint8_t unit = 1);
    ~VirtualPatrol() override;

    // Value k (0-15) of a group, -32767 to 32767.
    void setValue(int group, int k, std::int32_t value);
    std::int32_t value(int group, int k) const;

    // The answer to one query, or nothing.
    std::optional<serialtest::Bytes> answerTo(const serialtest::Bytes& query);

    // The 36 bytes the instrument sends for a group, whatever the query.
    serialtest::Bytes answerFor(int group) const;

private:
    std::uint8_t m_unit;
    mutable std::mutex m_mutex;
    std::array<std::array<std::int32_t, kValues>, kGroups> m_values{};
};

// Bytes as the receive view shows them in hexadecimal: "AC 01 20 ...".
std::string hexText(const serialtest::Bytes& bytes);

} // namespace patroltest
