#pragma once
// The tester's one window, dialog 102: pick one of COM1..COM4 with its line
// settings and open it, type a request in hexadecimal, send it once or on
// the repeat timer, read the reply and its register values.

#include "rtucheck/registerreply.h"
#include "rtucheck/requestframe.h"
#include "serialport.h"

#include "ui/dialog/combobox.h"
#include "ui/dialog/dialog.h"

#include <QIcon>

#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace platform::ui {
class Timer;
}

namespace rtucheck {

constexpr int IDD_RTUCHECK_DIALOG = 102;
constexpr unsigned IDM_ABOUTBOX = 0x10;

enum PortStatus : std::int32_t { PortClosed = 0, PortOpen = 1, PortFailed = 2 };

struct PortRecord {
    platform::AnsiString portName;   // at most 9 characters, or a whole device path
    platform::AnsiString parityText; // at most 4 characters
    std::int32_t baudRate = 0;
    std::int32_t dataBits = 0;
    std::int32_t stopBits = 0;
    std::int32_t status = PortClosed;
    PortHandle handle;
};

// What the exchange kept at module level.
struct ExchangeModuleState {
    int s_timerReady = 1; // 0 while a repeat tick is handled
};

class CTesterDlg : public platform::ui::Dialog {
    Q_OBJECT
public:
    explicit CTesterDlg(QWidget* parent = nullptr);
    ~CTesterDlg() override;

    // The control of a template identifier (GetDlgItem); null for none.
    QWidget* control(int id) const;

    // Handlers of the message map, in its order.
    void OnSysCommand(unsigned nID, long lParam);
    void OnOpenPort();
    void OnClosePort();
    int OnSend();
    void OnTimer(int nIDEvent);
    void OnReset();
    void OnSelchangePort();
    void OnRepeatSend();
    void OnStopRepeat();
    void OnChangeCommand();
    void OnSelchangeRegisterSize();
    void OnExit();

    // The exchange.
    void BuildRequestFrame();
    static int ComputeCrc16(const std::uint8_t* bytes, std::int32_t count);
    int ReceiveReply(const PortHandle& port);
    void ShowRegisterValues(std::uint16_t byteCount);
    void ClearRegisterValues();

    // Read-only views for the tests and the shell.
    const std::array<PortRecord, 4>& ports() const { return m_ports; }
    const TxFrame& txFrame() const { return m_txFrame; }
    std::uint16_t txLength() const { return m_txLength; }
    std::uint16_t registerSize() const { return m_registerSize; }
    bool portOpen() const { return m_bPortOpen != 0; }
    bool repeatRunning() const;
    int repeatIntervalMs() const;
    const QIcon& icon() const { return m_hIcon; }

protected:
    void doDataExchange(platform::ui::DataExchange& dx) override;
    bool onInitDialog() override;
    void onSysCommand(unsigned command, long lParam) override;
    void done(int result) override;

private:
    void createControls();
    void bindHandlers();
    void setTimer1(int elapseMs);
    void killTimer1();
    void enablePortBoxes(bool on);
    void setMessage(const platform::AnsiString& text);
    void setPortSetting(const platform::AnsiString& text);

    // Controls bound to members, in the order of declaration.
    platform::ui::DialogComboBox* m_comboDelay = nullptr;
    QLabel* m_staticMakerContact = nullptr;
    QLabel* m_staticMakerName = nullptr;
    QLabel* m_staticLogo = nullptr;
    platform::ui::DialogComboBox* m_comboSign = nullptr;
    platform::ui::DialogComboBox* m_comboRegisterSize = nullptr;
    QPushButton* m_btnReset = nullptr;
    QPushButton* m_btnStopRepeat = nullptr;
    QPushButton* m_btnRepeatSend = nullptr;
    QLineEdit* m_editPortSetting = nullptr;
    QPushButton* m_btnClose = nullptr;
    QPushButton* m_btnOpen = nullptr;
    QPushButton* m_btnSend = nullptr;
    QLineEdit* m_editMessage = nullptr;
    platform::ui::DialogComboBox* m_comboStopBits = nullptr;
    platform::ui::DialogComboBox* m_comboPort = nullptr;
    platform::ui::DialogComboBox* m_comboParity = nullptr;
    platform::ui::DialogComboBox* m_comboDataBits = nullptr;
    platform::ui::DialogComboBox* m_comboBaud = nullptr;

    // Controls moved by the data exchange, and the rest the handlers touch.
    QPlainTextEdit* m_editReceived = nullptr;
    QLineEdit* m_editCommand = nullptr;
    QLineEdit* m_editCrc = nullptr;
    QLineEdit* m_editRepeatSeconds = nullptr;
    QLineEdit* m_editDecimals = nullptr;
    QPushButton* m_btnExit = nullptr;
    std::array<QLabel*, kValueFields> m_valueFields{};

    platform::AnsiString m_strReceived;
    platform::AnsiString m_strCommand;
    platform::AnsiString m_strCrc;
    std::uint32_t m_nRepeatSeconds = 1;
    std::uint32_t m_nDecimals = 0;
    QIcon m_hIcon;
    PortHandle m_hPort;
    std::int32_t m_bPortOpen = 0;
    TxFrame m_txFrame{};
    RxFrame m_rxFrame{};
    std::array<PortRecord, 4> m_ports;
    std::uint16_t m_txLength = 0;
    std::uint16_t m_registerSize = 2;

    ExchangeModuleState m_module;
    platform::ui::Timer* m_timer1 = nullptr; // window timer 1
};

} // namespace rtucheck
