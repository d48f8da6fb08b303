#pragma once
// Shared by portlook and chanpatrol: a change here changes both windows.
//
// The console routines of the serial monitor: hexadecimal sender, output
// wait, receive path and display modes, port set-up, counters, state display
// and the window handlers around them. A window hands them its own controls,
// so portlook and chanpatrol share one implementation.

#include "text/ansi.h"

#include <cstdint>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace platform {
class ComPort;
class RichEdit;
namespace ui {
class Form;
class Lamp;
class SaveDialog;
class StatusBar;
class Timer;
} // namespace ui
} // namespace platform

namespace portlook {

class ReplyAccumulator;
using platform::AnsiString;

// The receive view and the value view keep at most this much text, the
// oldest going first: a long receive keeps its last hours on view, memory
// stays flat, and the height stays far under what the text layout can count
// (the paragraph bound holds it where events are short lines: 100,000 rows of
// about 20 pixels and the wrapped rows of 4 million characters are well under
// 2^25 pixels; RichEdit::kBoundHeight guards what no count foresees).
constexpr int kReceiveViewCharacters = 4'000'000;
constexpr int kReceiveViewParagraphs = 100'000;
constexpr int kValueViewCharacters = 1'000'000;
constexpr int kValueViewParagraphs = 50'000;

// The controls of the window the routines serve.
struct ConsoleControls {
    platform::ui::Form* form = nullptr;
    platform::ComPort* port = nullptr;
    platform::RichEdit* receiveView = nullptr; // Memo_Show
    platform::RichEdit* valueView = nullptr;   // re_dec
    QCheckBox* hexGet = nullptr;               // "十六进制接收"
    QCheckBox* stopShow = nullptr;             // "停止显示"
    QCheckBox* lineByLine = nullptr;           // "逐行显示"
    QComboBox* comNum = nullptr;
    QComboBox* baud = nullptr;
    QComboBox* parity = nullptr;
    QComboBox* dataBits = nullptr;
    QComboBox* stopBits = nullptr;
    platform::ui::Lamp* lamp = nullptr;
    platform::ui::StatusBar* statusBar = nullptr;
    QCheckBox* autoSend = nullptr;
    QLineEdit* interval = nullptr;
    platform::ui::Timer* autoSendTimer = nullptr;
    platform::ui::Form* about = nullptr;
    platform::ui::SaveDialog* saveDialog = nullptr;
};

struct ConsoleOptions {
    int minWidth = 670;
    int minHeight = 490;
    AnsiString versionText; // status panel 3
};

// Counters of the module: send characters and received bytes.
struct ConsoleCounters {
    std::int32_t TxCount = 0;
    std::int32_t RxCount = 0;
};

class Console {
public:
    Console(ConsoleControls controls, ConsoleOptions options, ConsoleCounters& counters);

    // The about window is created after the main window.
    void setAbout(platform::ui::Form* about) { m_c.about = about; }

    // Send path.
    void SendHex(const AnsiString& text);
    void WaitForOutBuffer(std::int32_t n);
    // Before a write: returns once the output buffer has room for n bytes,
    // the window answering meanwhile; raises the port's stall error when the
    // output has not drained for its stall limit.
    void waitForRoom(std::int32_t n);
    void addTxCount(std::int64_t characters); // and status panel 1

    // Receive path: the port's data-available event (any other event is
    // not looked at). Reads the event's bytes, counts them, adds them to the
    // reply and shows them by the display mode; then `decode` looks at the
    // reply. Every failure ends the event and is dropped silently; the bytes
    // read before a failed read stay counted.
    void receiveEvent(platform::ComPort& port, std::uint16_t msg, std::uint16_t count,
                      ReplyAccumulator& reply, const std::function<void()>& decode);
    // Receive display.
    void diff(const AnsiString& text);
    void zhuhang(const AnsiString& text);
    void leijia(const AnsiString& text);
    void AppendToLastLine(const AnsiString& text);
    // And status panel 2, unless a failed read stopped the event first.
    void addRxCount(std::int32_t bytes, bool show = true);

    // Port set-up, counters, state display.
    void ComPortInit();
    void InitDate();
    void FormShow();
    void Timer_WatchStateTimer();

    // Window handlers.
    void Btn_ClearViewClick();
    void Btn_SaveViewClick();
    void Btn_AboutClick();
    void CB_AutoSendClick();
    void FormResize();

private:
    // Reads `count` bytes from the port, each rendered as itself or, in
    // hexadecimal, as two upper-case digits and a blank. When a read fails,
    // `taken` holds the bytes read before it and the error goes on.
    static AnsiString readReceived(platform::ComPort& port, int count, bool hex,
                                   std::int32_t& taken);

    ConsoleControls m_c;
    ConsoleOptions m_options;
    ConsoleCounters& m_counters;
};

} // namespace portlook
