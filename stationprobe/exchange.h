#pragma once
// One exchange of the station tester: build the request from the window's
// inputs, have it sent and one answer read, judge the answer, apply the retry
// rule, count and fill the displays. The window and the port are reached
// through two small interfaces, so the same exchange runs against a serial
// line in the program and a scripted peer in tests.

#include "stationprobe/station.h"
#include "text/ansi.h"

#include <array>
#include <cstdint>
#include <functional>

namespace stationprobe {

// The port steps an exchange takes, in this order: clear the error state,
// send, clear the error state, read. Send and read may report trouble to the
// user themselves; the exchange goes on whatever they say.
class StationPortSteps {
public:
    virtual ~StationPortSteps() = default;
    virtual void clearError() = 0;
    // True when the request went out.
    virtual bool send(const std::array<std::uint8_t, 6>& request) = 0;
    // One read of at most `max` bytes; the count received, 0 on failure.
    virtual std::uint32_t read(std::uint8_t* buffer, std::uint32_t max) = 0;
};

// The window's controls the exchange reads and fills; named as on the window.
enum class Control {
    Edit1,     // station number
    Edit2,     // parameter address
    Edit3,     // parameter value
    Edit4,     // CorrectCount
    Edit5,     // ErrorCount
    Edit6,     // SendCount
    Edit7,     // reason of the latest error
    Edit8,     // first byte or computed sum of the latest bad answer
    Memo1,     // bytes of the latest answer
    Memo2,     // log of the requests sent
    Memo3,     // values of the latest good answer
    Memo4,     // bytes of the latest bad answer
    Memo5,     // values of the latest bad answer
    CheckBox1, // retry mode
    CheckBox3, // write mode
    Button1,   // single send
};
const char* controlName(Control control);

class ExchangeView {
public:
    virtual ~ExchangeView() = default;
    virtual platform::AnsiString text(Control edit) const = 0;
    virtual bool isChecked(Control box) const = 0;
    virtual void setEnabled(Control control, bool enabled) = 0;
    virtual void setText(Control edit, const platform::AnsiString& text) = 0;
    virtual void clear(Control memo) = 0;
    virtual void addLine(Control memo, const platform::AnsiString& line) = 0;
};

// The module state of the tester; everything 0 at start but the request's
// start byte.
struct ExchangeState {
    std::array<std::int32_t, 6> SendFrame{StationRequest::kStart, 0, 0, 0, 0, 0};
    std::array<std::uint8_t, StationAnswer::kMaxSize> RecvBuffer{};
    std::uint32_t receivedCount = 0;
    std::int32_t AnswerChecksum = 0;
    std::int32_t CorrectCount = 0;
    std::int32_t ErrorCount = 0;
    std::int32_t SendCount = 0;
    std::int32_t NoAnswerRetries = 0;
    std::int32_t HeaderRetries = 0;
    std::int32_t ChecksumRetries = 0;
    // How often the counters were zeroed; an exchange that sees it change
    // knows its counted send is gone.
    std::uint32_t CounterResets = 0;

    // What the clear-data and retry-mode switches do; retry counters survive.
    void resetCounters() {
        CorrectCount = ErrorCount = SendCount = 0;
        ++CounterResets;
    }
};

enum class Verdict { NoAnswer, WrongFirstByte, WrongChecksum, Good };

class StationExchange {
public:
    // Silent retries of one cause in a row before the next one is counted.
    static constexpr std::int32_t kSilentRetries = 7;
    using Pause = std::function<void(std::uint32_t milliseconds)>;

    StationExchange(ExchangeState& state, ExchangeView& view, StationPortSteps& port);

    // The blocking pause between silent retries; tests record it instead.
    void setPause(Pause pause) { m_pause = std::move(pause); }

    // One exchange, run to its end. While one runs (its port steps may sit in
    // a warning box whose loop delivers timer ticks) a second call does
    // nothing and returns false.
    bool run();
    bool running() const { return m_running; }
    Verdict lastVerdict() const { return m_lastVerdict; }

private:
    void buildRequest();
    Verdict judge(std::uint32_t count, bool sendCounted);
    // True when the failure was counted as an error, false for a silent retry.
    bool applyRetryRule(std::int32_t& retries, bool sendCounted);
    void showBadAnswer(const StationAnswer& answer);
    void addByteLines(Control memo, const StationAnswer& answer);
    void addValueLines(Control memo, const StationAnswer& answer);

    ExchangeState& m_state;
    ExchangeView& m_view;
    StationPortSteps& m_port;
    Pause m_pause;
    bool m_running = false;
    Verdict m_lastVerdict = Verdict::NoAnswer;
};

} // namespace stationprobe
