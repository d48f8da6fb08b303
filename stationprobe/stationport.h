#pragma once
// The tester's serial port: opened once as typed at start, 1024-byte queues,
// 8-N-1 at the typed rate; each exchange clears the error state, pauses,
// sets the read time-outs for the rate, writes the request a byte at a time
// and reads one answer. Failures go to the warning callback and never stop
// the caller.

#include "comm/serialline.h"
#include "stationprobe/exchange.h"
#include "text/ansi.h"

#include <functional>

namespace stationprobe {

class StationPort : public StationPortSteps {
public:
    using Warning = std::function<void(const platform::AnsiString& text)>;
    using Pause = std::function<void(std::uint32_t milliseconds)>;

    static constexpr std::uint32_t kQueueSize = 1024;
    static constexpr std::uint32_t kPauseBeforeSend = 500;

    explicit StationPort(Warning warning);

    // The port part of start-up: open, queues, line. Each failing step warns
    // and the next one is still tried; `openFailed` runs before the open's
    // warning. True when the open succeeded.
    bool open(const platform::AnsiString& portName, const platform::AnsiString& baudText,
              const std::function<void()>& openFailed = {});
    void close();
    bool isOpen() const { return m_line.isOpen(); }

    void clearError() override;
    bool send(const std::array<std::uint8_t, 6>& request) override;
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t max) override;

    void setPause(Pause pause) { m_pause = std::move(pause); }
    const platform::CommTimeouts& timeouts() const { return m_timeouts; }

private:
    platform::SerialLine m_line;
    Warning m_warning;
    Pause m_pause;
    platform::AnsiString m_baudText;
    platform::CommTimeouts m_timeouts;
};

} // namespace stationprobe
