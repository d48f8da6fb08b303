/*
 * Declares the tester's main window, a Form that owns its state, the port, a View adapter and the
 * StationExchange, along with raw pointers to the Qt controls built in createControls. onCreate
 * and onClose forward to FormCreate and FormClose. The accessors give other code the state,
 * exchange, port and timer.
 */
#pragma once
// The station tester's main window CFORM: station, read/write mode, address
// and value, single and timed sending, and the displays the exchange fills.

#include "stationprobe/exchange.h"
#include "stationprobe/stationport.h"

#include "ui/form.h"

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;

namespace platform::ui {
class Timer;
}

namespace stationprobe {

// The module state of the window beside the exchange's.
struct ComtestState {
    // The exchange keeps a reference to this member, so it must outlive m_exchange; declaring
    // m_state first gives that, since members are destroyed in reverse order.
    ExchangeState exchange;
    bool TimedSending = false;
};

class TCFORM : public platform::ui::Form {
    Q_OBJECT
public:
    // Creating the window runs FormCreate: the two prompts, then the port.
    explicit TCFORM(QWidget* parent = nullptr);
    ~TCFORM() override;

    void FormCreate();
    void FormClose();
    void Button1Click();
    void CheckBox3Click();
    void CheckBox2Click();
    void CheckBox1Click();
    void Button2Click();
    void N2Click();
    void N3Click();

    ComtestState& state() { return m_state; }
    StationExchange& exchange() { return *m_exchange; }
    StationPort& port() { return m_port; }
    platform::ui::Timer* timer() const { return Timer1; }

protected:
    void onCreate() override { FormCreate(); }
    // The close action is left untouched; closing only closes the port.
    void onClose(CloseAction& action) override {
        (void)action;
        FormClose();
    }

private:
    class View;

    void createControls();
    void bindHandlers();

    // Declaration order is initialization order: m_state, m_port and m_view are ready before
    // m_exchange binds references to them.
    ComtestState m_state;
    StationPort m_port;
    std::unique_ptr<View> m_view;
    std::unique_ptr<StationExchange> m_exchange;

    // Child widgets owned through Qt's parent tree and null until createControls runs. Labels
    // nothing changes after creation are not kept.
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label5 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QPushButton* Button1 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QPushButton* Button2 = nullptr;
    QPlainTextEdit* Memo3 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* Memo4 = nullptr;
    QPlainTextEdit* Memo5 = nullptr;
    QLineEdit* Edit9 = nullptr;
    platform::ui::Timer* Timer1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
};

} // namespace stationprobe
