/*
 * Runs one request and answer with a station. run builds the six-entry frame from the view, logs
 * it in Memo2, sends it, reads one answer into RecvBuffer and lets judge classify it. judge fills
 * the memos and error fields and goes through applyRetryRule, which either retries silently after
 * a growing pause or counts an error. All counts live in the shared ExchangeState, and RunningFlag
 * stops a second run from starting while one is still inside a port step.
 */
#include "stationprobe/exchange.h"

#include "text/format.h"
#include "text/numbers.h"

#include <chrono>
#include <thread>

namespace stationprobe {

using platform::ansi;
using platform::AnsiString;
using platform::wsprintf;

// These names must match the object names set in TCFORM::createControls; a value outside the enum
// gets an empty name.
const char* controlName(Control control) {
    switch (control) {
    case Control::Edit1:
        return "Edit1";
    case Control::Edit2:
        return "Edit2";
    case Control::Edit3:
        return "Edit3";
    case Control::Edit4:
        return "Edit4";
    case Control::Edit5:
        return "Edit5";
    case Control::Edit6:
        return "Edit6";
    case Control::Edit7:
        return "Edit7";
    case Control::Edit8:
        return "Edit8";
    case Control::Memo1:
        return "Memo1";
    case Control::Memo2:
        return "Memo2";
    case Control::Memo3:
        return "Memo3";
    case Control::Memo4:
        return "Memo4";
    case Control::Memo5:
        return "Memo5";
    case Control::CheckBox1:
        return "CheckBox1";
    case Control::CheckBox3:
        return "CheckBox3";
    case Control::Button1:
        return "Button1";
    }
    return "";
}

namespace {

void sleepFor(std::uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Keeps the low byte only; for example, 0x123 goes out as 0x23. Going through uint32 makes
// negative entries wrap the same way, so -1 becomes 0xFF.
std::uint8_t low8(std::int32_t entry) {
    return static_cast<std::uint8_t>(static_cast<std::uint32_t>(entry) & 0xFF);
}

// Clears the running flag however the exchange ends.
class RunningFlag {
public:
    explicit RunningFlag(bool& flag) : m_flag(flag) { m_flag = true; }
    ~RunningFlag() { m_flag = false; }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    bool& m_flag;
};

} // namespace

StationExchange::StationExchange(ExchangeState& state, ExchangeView& view, StationPortSteps& port)
    : m_state(state), m_view(view), m_port(port), m_pause(sleepFor) {}

bool StationExchange::run() {
    // Returns false at once, with nothing changed, when a timer tick reaches it from inside a
    // warning box of the running exchange.
    if (m_running)
        return false;
    RunningFlag running(m_running);

    m_view.setEnabled(Control::Button1, false);
    // Read anew on each run, so a changed station number counts from the next send.
    m_state.SendFrame[1] = platform::leadingNumber(m_view.text(Control::Edit1));
    m_port.clearError();
    buildRequest();

    const auto& frame = m_state.SendFrame;
    m_view.addLine(Control::Memo2, wsprintf("%x-%x-%x-%x-%x-%x", {frame[0], frame[1], frame[2],
                                                                  frame[3], frame[4], frame[5]}));

    const bool sent = m_port.send({low8(frame[0]), low8(frame[1]), low8(frame[2]), low8(frame[3]),
                                   low8(frame[4]), low8(frame[5])});
    if (sent)
        ++m_state.SendCount;
    // Noted after the send, so judge can tell whether the counters were zeroed while the read or a
    // warning box was open.
    const std::uint32_t resets = m_state.CounterResets;

    m_port.clearError();
    m_state.RecvBuffer.fill(0);
    std::uint32_t count = m_port.read(m_state.RecvBuffer.data(), StationAnswer::kMaxSize);
    // The cap keeps first(count) in judge inside RecvBuffer.
    if (count > StationAnswer::kMaxSize)
        count = StationAnswer::kMaxSize;
    m_state.receivedCount = count;

    // The window stays usable while a warning of the read is open. When the
    // clear-data or retry-mode switch zeroed the counters there, the send
    // counted above is gone from SendCount and is not taken back.
    m_lastVerdict = judge(count, sent && resets == m_state.CounterResets);

    // The counters are shown after every run, whatever the verdict.
    m_view.setText(Control::Edit4, wsprintf("%ld", {m_state.CorrectCount}));
    m_view.setText(Control::Edit5, wsprintf("%ld", {m_state.ErrorCount}));
    m_view.setText(Control::Edit6, wsprintf("%ld", {m_state.SendCount}));
    m_view.setEnabled(Control::Button1, true);
    return true;
}

void StationExchange::buildRequest() {
    // frame[0] keeps its start value from ExchangeState and run has set frame[1], so only entries
    // 2 to 5 change here.
    auto& frame = m_state.SendFrame;
    if (m_view.isChecked(Control::CheckBox3)) {
        const std::int32_t address = platform::leadingNumber(m_view.text(Control::Edit2));
        const std::int32_t value = platform::leadingNumber(m_view.text(Control::Edit3));
        frame[2] = address | StationRequest::kWriteFlag;
        // Only 16 bits of the value are sent; for example, 70000 (0x11170) gives 0x11 and 0x70.
        frame[3] = (value & 0xFF00) >> 8;
        frame[4] = value & 0xFF;
    } else {
        frame[2] = StationRequest::kReadCommand;
        frame[3] = 0;
        frame[4] = 0;
    }
    // Summed as whole integers; unsigned so a huge station number wraps
    // instead of overflowing. The low byte equals the byte sum on the wire.
    std::uint32_t sum = 0;
    for (int i = 0; i < 5; ++i)
        sum += static_cast<std::uint32_t>(frame[i]);
    // For example, if entries 0 to 4 sum to 0x1A3, frame[5] is 0xA3.
    frame[5] = static_cast<std::int32_t>(sum & 0xFF);
}

Verdict StationExchange::judge(std::uint32_t count, bool sendCounted) {
    // With no bytes, the memos keep the previous answer, and Edit7 changes only when the failure
    // is counted as an error.
    if (count == 0) {
        if (applyRetryRule(m_state.NoAnswerRetries, sendCounted))
            m_view.setText(Control::Edit7, ansi("无应答"));
        return Verdict::NoAnswer;
    }

    const StationAnswer answer(std::span(m_state.RecvBuffer).first(count));
    m_view.clear(Control::Memo1);
    m_view.clear(Control::Memo2);
    m_view.clear(Control::Memo3);
    m_state.AnswerChecksum = answer.computedSum();
    addByteLines(Control::Memo1, answer);

    // The first byte is checked before the checksum, so a bad start is reported even when the sum
    // would also be wrong.
    if (!answer.startsRight()) {
        applyRetryRule(m_state.HeaderRetries, sendCounted);
        m_view.setText(Control::Edit7, ansi("first!=AC"));
        m_view.setText(Control::Edit8, wsprintf("%x", {std::int32_t{answer.at(0)}}));
        showBadAnswer(answer);
        return Verdict::WrongFirstByte;
    }

    if (!answer.checksumRight()) {
        showBadAnswer(answer);
        m_view.setText(Control::Edit7, answer.lengthFits() ? ansi("校验字错") : ansi("数据欠缺"));
        applyRetryRule(m_state.ChecksumRetries, sendCounted);
        m_view.setText(Control::Edit8, wsprintf(ansi("校验和=%x"), {m_state.AnswerChecksum}));
        return Verdict::WrongChecksum;
    }

    // A good answer resets all three retry counters, so the next failure of any cause starts its
    // silent retries from zero.
    m_state.NoAnswerRetries = m_state.HeaderRetries = m_state.ChecksumRetries = 0;
    ++m_state.CorrectCount;
    addValueLines(Control::Memo3, answer);
    return Verdict::Good;
}

// With retry mode on, failures one to seven in a row of one cause pause 100, 200 and so on up to
// 700 ms. The eighth counts one error and sets that cause's counter back to 0. With retry mode
// off, every failure counts at once.
bool StationExchange::applyRetryRule(std::int32_t& retries, bool sendCounted) {
    if (!m_view.isChecked(Control::CheckBox1)) {
        ++m_state.ErrorCount;
        return true;
    }
    if (retries < kSilentRetries) {
        ++retries;
        m_pause(static_cast<std::uint32_t>(retries) * 100);
        // A silent retry takes back only the send this exchange counted:
        // after a failed send there is nothing to take back, so the sent
        // counter never drops below what really went out.
        if (sendCounted)
            --m_state.SendCount;
        return false;
    }
    retries = 0;
    ++m_state.ErrorCount;
    return true;
}

void StationExchange::showBadAnswer(const StationAnswer& answer) {
    m_view.clear(Control::Memo4);
    m_view.clear(Control::Memo5);
    addByteLines(Control::Memo4, answer);
    addValueLines(Control::Memo5, answer);
}

void StationExchange::addByteLines(Control memo, const StationAnswer& answer) {
    for (std::uint8_t b : answer.bytes())
        m_view.addLine(memo, wsprintf("%x", {std::int32_t{b}}));
}

void StationExchange::addValueLines(Control memo, const StationAnswer& answer) {
    const std::vector<std::int32_t> values = answer.values();
    for (std::size_t k = 0; k < values.size(); ++k)
        m_view.addLine(memo, wsprintf("data[%d]=%d", {static_cast<std::int32_t>(k), values[k]}));
}

} // namespace stationprobe
