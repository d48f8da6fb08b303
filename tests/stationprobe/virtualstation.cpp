/*
 * Plays a station for tests as a VirtualInstrument. It is set to take 6-byte frames, and each
 * frame goes to answerTo. answerTo checks the frame, then either reports all parameters or stores
 * one written value. The parameters sit under m_mutex, shared between answerTo and parameter().
 * They start as the values of the 36-byte example answer.
 */
#include "virtualstation.h"

#include "stationprobe/station.h"

#include <algorithm>
#include <span>

namespace stationtest {

using serialtest::Bytes;
using stationprobe::ByteSum;
using stationprobe::StationAnswer;
using stationprobe::StationRequest;

namespace {

// Encodes sign-magnitude, with the magnitude capped at 0x7FFF. For example, -10000 becomes 0x8000
// | 0x2710 = 0xA710, which is sent as 0xA7 0x10.
void appendValue(Bytes& frame, std::int32_t value) {
    const std::int32_t magnitude = std::min(value < 0 ? -value : value, 0x7FFF);
    const int word = (value < 0 ? 0x8000 : 0) | magnitude;
    frame.push_back(static_cast<std::uint8_t>(word >> 8));
    frame.push_back(static_cast<std::uint8_t>(word & 0xFF));
}

} // namespace

// What the station holds before anything is written.
constexpr std::array<std::int32_t, VirtualStation::kParameters> kFirstParameters{
    -32767, -32767, 8494,   -32767, -32767, -13007, 4489,   175,
    -10000, -10000, -18952, -32767, -32767, -32767, -10151, 4096};

VirtualStation::VirtualStation(serialtest::PtyPair& line, std::uint8_t station)
    : VirtualInstrument(line), m_station(station), m_parameters(kFirstParameters) {
    setFrameLength(6);
    setHandler([this](const Bytes& request) { return answerTo(request); });
}

VirtualStation::~VirtualStation() {
    // Stops the instrument before members are destroyed, because the handler set in the
    // constructor captures this.
    stop();
}

std::int32_t VirtualStation::parameter(std::size_t address) const {
    std::lock_guard lock(m_mutex);
    return m_parameters.at(address);
}

std::optional<Bytes> VirtualStation::answerTo(const Bytes& request) {
    // A wrong length, start byte, sum or station number gives no answer at all, so the peer sees
    // silence.
    if (request.size() != 6 || request[0] != StationRequest::kStart ||
        request[5] != ByteSum(std::span(request).first(5)) || request[1] != m_station)
        return std::nullopt;

    Bytes answer{StationAnswer::kStart, m_station};
    const std::uint8_t command = request[2];
    std::lock_guard lock(m_mutex);
    if (command == StationRequest::kReadCommand) {
        // The count byte is the number of data bytes, 32 for 16 values.
        answer.push_back(2 * kParameters);
        for (std::int32_t value : m_parameters)
            appendValue(answer, value);
    } else if ((command & 0xE0) == StationRequest::kWriteFlag && (command & 0x1F) < kParameters) {
        // The value bytes are read as two's complement, so 0xFF 0xFB stores -5. The echo then
        // sends it back in sign-magnitude as 0x80 0x05.
        const auto value = static_cast<std::int16_t>((request[3] << 8) | request[4]);
        m_parameters[command & 0x1F] = value;
        answer.push_back(2);
        appendValue(answer, value);
    } else {
        return std::nullopt;
    }
    // The sum covers every byte before it, including the start and count bytes.
    answer.push_back(ByteSum(answer));
    return answer;
}

} // namespace stationtest
