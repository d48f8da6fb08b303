#pragma once
// The serial monitor's main window.

#include "portlook/console.h"
#include "portlook/replyaccumulator.h"

#include "ui/form.h"

#include <QString>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QAction;
class QPushButton;

namespace platform {
class ComPort;
class RichEdit;
namespace ui {
class EditMenu;
class FindDialog;
class Lamp;
class OpenDialog;
class Panel;
class SaveDialog;
class StatusBar;
class Timer;
} // namespace ui
} // namespace platform

namespace portlook {

// What the module kept in its variables.
struct CommmainState : ConsoleCounters {
    std::uint16_t RequestParamCount = 0;
    ReplyAccumulator reply; // RxFrameText, FrameByteCount
    int sendDepth = 0;      // sends running, nested ones included
};

// An auto-send tick that comes while a send waits for the line starts a
// nested send. With a period shorter than a send, sends would nest deeper
// and deeper, the outer ones never finishing (and the stack running out);
// a tick that finds this many sends running is skipped instead.
constexpr int kMaxNestedSends = 2;

class TMainForm : public platform::ui::Form {
    Q_OBJECT
public:
    // The settings file belongs to the program at programPath (the running
    // program when empty).
    explicit TMainForm(QString programPath = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    void setAboutBox(platform::ui::Form* about);

    // Send path.
    void Btn_SendClick();
    void Timer_AutoSendTimer();
    void SendHex(const AnsiString& text) { console.SendHex(text); }
    // Receive path.
    void ComPort1Trigger(platform::ComPort& CP, std::uint16_t Msg, std::uint16_t TriggerHandle,
                         std::uint16_t Data);
    void showdec(const AnsiString& text, std::uint16_t count);
    // Port set-up and state.
    void CB_ComNumSelect() { console.ComPortInit(); }
    void Btn_ResetClick() { console.ComPortInit(); }
    void Btn_CountResetClick() { console.InitDate(); }
    // Settings file.
    void FormCreate();
    void FormClose(CloseAction& Action);
    // Window handlers.
    void Btn_OpenFileClick();
    void Btn_ClearMomeClick();
    void Edt_IntervalKeyPress(QKeyEvent* key);
    void Memo_ShowKeyDown(QKeyEvent* key);
    void SendMemoKeyPress(QKeyEvent* key);
    void FindDialog1Find();
    void N6Click();
    void N2Click();
    void N1Click();
    void N3Click();
    void N4Click();

    platform::ui::Panel* Panel3;
    platform::ui::Panel* Panel4;
    QLabel* Label1;
    QComboBox* CB_ComNum;
    QLabel* Label2;
    QComboBox* CB_Baud;
    QLabel* Label4;
    QComboBox* CB_Parity;
    QLabel* Label5;
    QComboBox* CB_DataBits;
    QLabel* Label3;
    QComboBox* CB_StopBits;
    platform::ui::Lamp* Shape_ComState;
    QPushButton* Btn_Reset;
    QPushButton* Btn_ClearView;
    QPushButton* Btn_SaveView;
    QCheckBox* CB_HexGet;
    QCheckBox* CB_StopShow;
    QCheckBox* CB_Clear;
    QCheckBox* CB_Show;
    platform::RichEdit* Memo_Show;
    platform::RichEdit* re_dec;
    platform::ui::Panel* Panel1;
    platform::ui::Panel* Panel2;
    QCheckBox* CB_hexSend;
    QCheckBox* CB_AutoSend;
    QLabel* Label6;
    QLineEdit* Edt_Interval;
    QLabel* Label7;
    QPushButton* Btn_Send;
    QPushButton* Btn_OpenFile;
    QPushButton* Btn_ClearMome;
    QPushButton* Btn_About;
    QPushButton* Btn_CountReset;
    platform::ui::Panel* Panel5;
    platform::RichEdit* SendMemo;
    platform::ui::Panel* Panel6;
    QCheckBox* CB_EnterSend;
    QCheckBox* CB_AddCenter;
    QCheckBox* CB_ShowSend;
    platform::ui::StatusBar* StatusBar;

    platform::ComPort* ComPort1;
    platform::ui::Timer* Timer_AutoSend;
    platform::ui::Timer* Timer_WatchState;
    platform::ui::SaveDialog* SaveDialog1;
    platform::ui::OpenDialog* OpenDialog1;
    platform::ui::FindDialog* FindDialog1;
    platform::ui::EditMenu* PopupMenu1;
    QAction* N6;
    QAction* N5;
    QAction* N2;
    QAction* N1;
    QAction* N3;
    QAction* N4;

    // After the controls: the routines are built from them.
    CommmainState state;
    Console console;

protected:
    void onCreate() override { FormCreate(); }
    void onShow() override { console.FormShow(); }
    void onResize() override { console.FormResize(); }
    void onClose(CloseAction& action) override { FormClose(action); }
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ConsoleControls buildControls();
    void bindHandlers();

    QString m_programPath;
};

} // namespace portlook
