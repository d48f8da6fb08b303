#pragma once
// A station on the far end of a pseudo-terminal. It takes 6-byte requests,
// ignores frames that are not for it or fail their byte sum, answers a read
// (0xA0) with its 16 parameters and a write (address OR 0x20) with the new
// value. Its parameters start as the values of the 36-byte example answer.

#include "serial/virtualinstrument.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace stationtest {

class VirtualStation : public serialtest::VirtualInstrument {
public:
    static constexpr std::size_t kParameters = 16;

    explicit VirtualStation(serialtest::PtyPair& line, std::uint8_t station = 1);
    ~VirtualStation() override;

    std::int32_t parameter(std::size_t address) const;

    // The station's answer to one request, or nothing.
    std::optional<serialtest::Bytes> answerTo(const serialtest::Bytes& request);

private:
    std::uint8_t m_station;
    mutable std::mutex m_mutex;
    std::array<std::int32_t, kParameters> m_parameters;
};

} // namespace stationtest
