#pragma once
// The patrol console's main window: the serial monitor's console without its
// send area, and a query panel that sends one group query to one unit.

#include "portlook/console.h"
#include "portlook/replyaccumulator.h"

#include "ui/form.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform {
class ComPort;
class RichEdit;
namespace ui {
class Lamp;
class Panel;
class SaveDialog;
class StatusBar;
class Timer;
} // namespace ui
} // namespace platform

namespace chanpatrol {

using platform::AnsiString;

// What the module kept in its variables.
struct FormMainState : portlook::ConsoleCounters {
    std::int32_t DecodeType = 0;
    portlook::ReplyAccumulator RxFrameText; // its byte count is not used
    AnsiString QueryText;
    int sendDepth = 0;   // queries running, nested ones included
    int decodeDepth = 0; // decodes running, nested ones included
};

// A tick that comes while a query waits for the line starts a nested query;
// with a short period they would nest without end. A tick that finds this
// many queries running is skipped.
constexpr int kMaxNestedQueries = 2;
// A decode's message boxes run the message loop, in which the next answer
// can decode and open boxes of its own. Past this depth an answer is not
// decoded; its text goes when the outer decode empties the accumulator.
constexpr int kMaxNestedDecodes = 2;

class Tmainform : public platform::ui::Form {
    Q_OBJECT
public:
    // The settings file belongs to the program at programPath (the running
    // program when empty).
    explicit Tmainform(QString programPath = {}, QWidget* parent = nullptr);
    ~Tmainform() override;

    void setAboutBox(platform::ui::Form* about);

    // Query and receive path.
    void tolva16(const AnsiString& unitText, const AnsiString& groupText);
    void Button5Click();
    void Timer1Timer();
    void ComPort1Trigger(platform::ComPort& CP, std::uint16_t Msg, std::uint16_t TriggerHandle,
                         std::uint16_t Data);
    void showdec(const AnsiString& text);
    // Channel type, group and period.
    void ComboBox1Change();
    void cb_typeChange();
    void Edt_IntervalChange();
    void Button4Click() {}
    // portlook's routines, on this window's controls.
    void cb_comnumSelect() { console.ComPortInit(); }
    void cb_btSelect() { console.ComPortInit(); }
    void cb_paritySelect() { console.ComPortInit(); }
    void cb_dataSelect() { console.ComPortInit(); }
    void cb_stopSelect() { console.ComPortInit(); }
    void Button1Click() { console.ComPortInit(); }
    void Button2Click() { console.Btn_ClearViewClick(); }
    void Button3Click() { console.Btn_SaveViewClick(); }
    void cb_autosendClick() { console.CB_AutoSendClick(); }
    void Button7Click() { console.Btn_AboutClick(); }
    void Button8Click() { console.InitDate(); }
    void Timer2Timer() { console.Timer_WatchStateTimer(); }
    // Settings file.
    void FormCreate();
    void FormClose(CloseAction& Action);

    platform::ui::Panel* Panel1;
    QLabel* Label1;
    QComboBox* cb_comnum;
    QLabel* Label2;
    QComboBox* cb_bt;
    QLabel* Label3;
    QComboBox* cb_parity;
    QLabel* Label4;
    QComboBox* cb_data;
    QLabel* Label5;
    QComboBox* cb_stop;
    platform::ui::Lamp* Shape1;
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3;
    QCheckBox* cb_hexget;
    QCheckBox* cb_stopshow;
    QCheckBox* cb_clean;
    QCheckBox* cb_show;
    platform::RichEdit* RichEdit_receive;
    platform::RichEdit* memo_show;
    platform::ui::Panel* Panel2;
    platform::ui::Panel* Panel3;
    QCheckBox* cb_hexsend;
    QCheckBox* cb_autosend;
    QLabel* Label6;
    QLineEdit* Edt_Interval;
    QLabel* Label7;
    QPushButton* Button4;
    QPushButton* Button7;
    QPushButton* Button8;
    QLabel* Label8;
    QLineEdit* Edit3;
    QLabel* Label9;
    QLabel* Label10;
    QComboBox* ComboBox1;
    QLabel* Label11;
    QPushButton* Button5;
    QLineEdit* Edit2;
    QComboBox* cb_type;
    platform::ui::StatusBar* StatusBar1;

    platform::ComPort* ComPort1;
    platform::ui::Timer* Timer1;
    platform::ui::Timer* Timer2;
    platform::ui::SaveDialog* SaveDialog1;

    // After the controls: the routines are built from them.
    FormMainState state;
    portlook::Console console;

protected:
    void onCreate() override { FormCreate(); }
    void onShow() override { console.FormShow(); }
    void onResize() override { console.FormResize(); }
    void onClose(CloseAction& action) override { FormClose(action); }

private:
    portlook::ConsoleControls buildControls();
    void bindHandlers();
    void fillGroups();

    QString m_programPath;
};

} // namespace chanpatrol
