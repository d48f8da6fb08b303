/*
 * Wraps one SerialLine for the station exchange. open() stores the baud text and configures the
 * line. Each send() then derives fresh read time-outs from that stored text, applies them and
 * writes the frame. Every failure goes to the warning callback instead of stopping the caller.
 * m_pause sleeps the calling thread by default and can be swapped through setPause.
 */
#include "stationprobe/stationport.h"

#include "stationprobe/readtimeouts.h"
#include "text/numbers.h"

#include <chrono>
#include <thread>

namespace stationprobe {

using platform::ansi;

StationPort::StationPort(Warning warning)
    : m_warning(std::move(warning)), m_pause([](std::uint32_t ms) {
          std::this_thread::sleep_for(std::chrono::milliseconds(ms));
      }) {}

bool StationPort::open(const platform::AnsiString& portName, const platform::AnsiString& baudText,
                       const std::function<void()>& openFailed) {
    // Stored before the open is tried, so later sends still have a rate to derive time-outs from
    // even when the open failed.
    m_baudText = baudText;
    const bool opened = m_line.open(portName);
    if (!opened) {
        if (openFailed)
            openFailed();
        m_warning(ansi("打开串口失败！！！"));
    }
    // Reached even after a failed open, as the header promises; each failing step adds its own
    // warning.
    if (!m_line.setupQueues(kQueueSize, kQueueSize))
        m_warning(ansi("设置缓冲区失败！！！"));
    platform::LineSettings settings;
    m_line.getConfig(settings);
    // Only the number at the start of the typed text becomes the rate, and the other line fields
    // are fixed to 8-N-1.
    settings.baudRate = platform::leadingNumber(m_baudText);
    settings.dataBits = 8;
    settings.parity = platform::Parity::None;
    settings.stopBits = platform::StopBits::One;
    if (!m_line.setConfig(settings))
        m_warning(ansi("串口参数设置失败！！！"));
    return opened;
}

void StationPort::close() {
    m_line.close();
}

void StationPort::clearError() {
    m_line.clearError();
}

bool StationPort::send(const std::array<std::uint8_t, 6>& request) {
    m_pause(kPauseBeforeSend);
    // Parsed again on every send, so the time-outs always follow the stored text. The other
    // timeout fields keep whatever m_timeouts already held.
    const ReadTimeouts read = readTimeoutsForBaud(platform::leadingNumber(m_baudText));
    m_timeouts.readInterval = read.interval;
    m_timeouts.readTotalConstant = read.total;
    m_line.setTimeouts(m_timeouts);
    // One byte per write; only the last write tells whether the request went out.
    bool lastWritten = false;
    for (std::uint8_t byte : request) {
        std::uint32_t written = 0;
        lastWritten = m_line.write(&byte, 1, written);
    }
    if (!lastWritten)
        m_warning(ansi("发送失败！！！"));
    return lastWritten;
}

std::uint32_t StationPort::read(std::uint8_t* buffer, std::uint32_t max) {
    std::uint32_t got = 0;
    // A failed read reports 0 bytes whatever got holds, so the caller treats it as an empty
    // answer.
    if (!m_line.read(buffer, max, got)) {
        m_warning(ansi("读取失败！！！"));
        return 0;
    }
    return got;
}

} // namespace stationprobe
