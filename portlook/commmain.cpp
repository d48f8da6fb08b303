/*
 * Builds the serial monitor's main window and runs its send path. buildControls creates every
 * control, the port, the timers and the dialogs, and returns their pointers to a Console. Console
 * does the port set-up, the receive display, the counters and the status; this form keeps the send
 * path, register-value display, settings file and keyboard and find handlers. Construction runs
 * buildControls while initialising console, then bindHandlers, then createForm. The shared
 * CommmainState is passed by reference: it holds the expected reply count, the partial reply and
 * the send depth.
 */
#include "portlook/commmain.h"
#include "portlook/consolewindow.h"

#include "portlook/hextext.h"

#include "comm/comport.h"
#include "richedit/richedit.h"
#include "text/numbers.h"
#include "ui/application.h"
#include "ui/editmenu.h"
#include "ui/errorbox.h"
#include "ui/filedialogs.h"
#include "ui/finddialog.h"
#include "ui/lamp.h"
#include "ui/messagebox.h"
#include "ui/panel.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>
#include <stdexcept>

namespace portlook {

using platform::ansi;
using platform::ui::Align;
using platform::ui::connectGuarded;
using platform::ui::Panel;
using platform::ui::place;
using namespace kit;

namespace {

// The settings the close handler writes after the window's own, in its
// order; the create handler reads them in the same order.
std::array<StoredControl, 14> storedControls(TMainForm& f) {
    // Built fresh on each call from the form's current pointers, so it is only valid after
    // buildControls has run. FormCreate and FormClose both use this one list, which keeps read and
    // write order the same.
    return {{{"HexGet", f.CB_HexGet, 0},
             {"EnterSend", f.CB_EnterSend, 0},
             {"AddCenter", f.CB_AddCenter, 0},
             {"ShowSend", f.CB_ShowSend, 0},
             {"StopShow", f.CB_StopShow, 0},
             {"Clear", f.CB_Clear, 1},
             {"Show", f.CB_Show, 0},
             {"hexSend", f.CB_hexSend, 0},
             {"Interval", f.Edt_Interval, 1000},
             {"ComNum", f.CB_ComNum, 0},
             {"Baud", f.CB_Baud, 6},
             {"Parity", f.CB_Parity, 2},
             {"DataBits", f.CB_DataBits, 3},
             {"StopBits", f.CB_StopBits, 0}}};
}

} // namespace

// console is initialised with the result of buildControls(), so every control exists before
// Console sees it. state is declared before console, so it is already constructed when passed in.
// An empty programPath falls back to the running program's own file path.
TMainForm::TMainForm(QString programPath, QWidget* parent)
    : Form(parent), console(buildControls(), {670, 490, ansi("版本号：V1.22")}, state),
      m_programPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath()
                                          : std::move(programPath)) {
    bindHandlers();
    createForm();
}

TMainForm::~TMainForm() {
    // Not QObjects: no parent deletes them.
    delete SaveDialog1;
    delete OpenDialog1;
}

ConsoleControls TMainForm::buildControls() {
    setObjectName("MainForm");
    setCaption(ansi("串口通信"));
    setFont(platform::ui::framesFont(ansi("宋体"), 12));
    setClientSize(680, 480);

    // Bottom first: the status bar, then the send region; the left column
    // fills the height that remains.
    StatusBar = statusBar(this, "StatusBar", {200, 120, 120, 50});

    Panel1 = panel(this, "Panel1", Align::Bottom, 111);
    Panel2 = panel(Panel1, "Panel2", Align::Left, 257);
    CB_hexSend = checkBox(Panel2, "CB_hexSend", "十六进制发送", 8, 6, 95);
    CB_AutoSend = checkBox(Panel2, "CB_AutoSend", "自动发送(周期修改后重选)", 8, 30, 169);
    Label6 = label(Panel2, "Label6", "自动发送周期", 8, 54);
    Edt_Interval = lineEdit(Panel2, "Edt_Interval", "1000", 88, 48, 41, 20);
    Label7 = label(Panel2, "Label7", "毫秒", 136, 54);
    Btn_Send = button(Panel2, "Btn_Send", "手动发送", 176, 8, 65);
    Btn_OpenFile = button(Panel2, "Btn_OpenFile", "打开文件", 176, 40, 65);
    Btn_ClearMome = button(Panel2, "Btn_ClearMome", "清空发送", 176, 72, 65);
    Btn_About = button(Panel2, "Btn_About", "系统信息", 8, 72, 65);
    Btn_CountReset = button(Panel2, "Btn_CountReset", "计数复位", 92, 72, 65);
    Panel5 = panel(Panel1, "Panel5", Align::Client, 0);
    Panel6 = panel(Panel5, "Panel6", Align::Bottom, 23);
    CB_EnterSend = checkBox(Panel6, "CB_EnterSend", "回车发送数据", 6, 5, 99);
    CB_AddCenter = checkBox(Panel6, "CB_AddCenter", "发送后缀回车", 112, 5, 97);
    CB_ShowSend = checkBox(Panel6, "CB_ShowSend", "发送数据后清空发送区", 217, 5, 144);
    SendMemo = richEdit(Panel5, "SendMemo");
    platform::ui::setAlign(SendMemo, Align::Client);

    Panel3 = panel(this, "Panel3", Align::Left, 113);
    Panel3->setBevelOuter(Panel::Bevel::None);
    Panel4 = panel(Panel3, "Panel4", Align::Top, 169);
    Panel4->setBevelOuter(Panel::Bevel::Lowered);
    Label1 = label(Panel4, "Label1", "串  口", 8, 16);
    CB_ComNum =
        comboBox(Panel4, "CB_ComNum", {"Com1", "Com2", "Com3", "Com4"}, "Com2", 48, 10, 57, 20);
    Label2 = label(Panel4, "Label2", "波特率", 8, 40);
    CB_Baud = comboBox(
        Panel4, "CB_Baud",
        {"150", "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
        "9600", 48, 34, 57, 20);
    Label4 = label(Panel4, "Label4", "校验位", 8, 64);
    CB_Parity = comboBox(Panel4, "CB_Parity", {"pEven", "pMark", "pNone", "pOdd", "pSpace"},
                         "pNone", 48, 58, 57, 20);
    Label5 = label(Panel4, "Label5", "数据位", 8, 88);
    CB_DataBits = comboBox(Panel4, "CB_DataBits", {"5", "6", "7", "8"}, "8", 48, 82, 57, 20);
    Label3 = label(Panel4, "Label3", "停止位", 8, 112);
    CB_StopBits = comboBox(Panel4, "CB_StopBits", {"1", "2"}, "1", 48, 106, 57, 20);
    Shape_ComState = lamp(Panel4, "Shape_ComState", 12, 139);
    Btn_Reset = button(Panel4, "Btn_Reset", "重置串口", 40, 136, 65);
    Btn_ClearView = button(Panel3, "Btn_ClearView", "清空显示", 8, 176, 89);
    Btn_SaveView = button(Panel3, "Btn_SaveView", "保存显示数据", 8, 211, 89);
    CB_HexGet = checkBox(Panel3, "CB_HexGet", "十六进制接收", 8, 248, 97);
    CB_StopShow = checkBox(Panel3, "CB_StopShow", "停止显示", 8, 272, 97);
    CB_Clear = checkBox(Panel3, "CB_Clear", "自动清空接收", 8, 296, 97);
    CB_Clear->setChecked(true);
    CB_Show = checkBox(Panel3, "CB_Show", "逐行显示", 8, 320, 81);

    // The two views are placed at fixed positions rather than aligned, so they do not follow the
    // window's size here.
    Memo_Show = richEdit(this, "Memo_Show");
    place(Memo_Show, 152, 8, 225, 341);
    re_dec = richEdit(this, "re_dec");
    place(re_dec, 424, 8, 225, 337);

    // The port is made with a 40960 input size and 9600 baud before Console applies the boxes'
    // settings.
    ComPort1 = named(new platform::ComPort(this), "ComPort1");
    ComPort1->setBaud(9600);
    ComPort1->setInSize(40960);
    // Both timers start disabled; bindHandlers switches on only Timer_WatchState.
    Timer_AutoSend = timer(this, "Timer_AutoSend", 1000);
    Timer_WatchState = timer(this, "Timer_WatchState", 500);

    SaveDialog1 = new platform::ui::SaveDialog(this);
    SaveDialog1->setTitle(ansi("保存为"));
    SaveDialog1->setDefaultExt("txt");
    SaveDialog1->setFilter("*.txt|*.txt|*.*|*.*");
    OpenDialog1 = new platform::ui::OpenDialog(this);
    OpenDialog1->setTitle(ansi("打开"));
    OpenDialog1->setDefaultExt("txt");
    OpenDialog1->setFilter("*.txt|*.txt|*.*|*.*");
    FindDialog1 = named(new platform::ui::FindDialog(this), "FindDialog1");

    PopupMenu1 = named(new platform::ui::EditMenu(this), "PopupMenu1");
    N6 = PopupMenu1->addItem("N6", ansi("撤消(&z)"));
    N5 = PopupMenu1->addItem("N5", "-");
    N2 = PopupMenu1->addItem("N2", ansi("剪切(&x)"));
    N1 = PopupMenu1->addItem("N1", ansi("复制(&c)"));
    N3 = PopupMenu1->addItem("N3", ansi("粘贴(&v)"));
    N4 = PopupMenu1->addItem("N4", ansi("全选(&a)"));
    // The menu is attached to Memo_Show only, and N6Click to N4Click act on Memo_Show.
    PopupMenu1->attachTo(Memo_Show);

    // C++ requires designated initialisers to appear in ConsoleControls' member order.
    return {.form = this,
            .port = ComPort1,
            .receiveView = Memo_Show,
            .valueView = re_dec,
            .hexGet = CB_HexGet,
            .stopShow = CB_StopShow,
            .lineByLine = CB_Show,
            .comNum = CB_ComNum,
            .baud = CB_Baud,
            .parity = CB_Parity,
            .dataBits = CB_DataBits,
            .stopBits = CB_StopBits,
            .lamp = Shape_ComState,
            .statusBar = StatusBar,
            .autoSend = CB_AutoSend,
            .interval = Edt_Interval,
            .autoSendTimer = Timer_AutoSend,
            .saveDialog = SaveDialog1};
}

void TMainForm::setAboutBox(platform::ui::Form* about) {
    console.setAbout(about);
}

// The event table, in its order. OnCreate, OnShow, OnResize and OnClose are
// the Form's events (onCreate and the others above).
void TMainForm::bindHandlers() {
    // All five boxes share one handler, so any choice the user makes re-initialises the port.
    // activated is emitted only for user choices, so settings loaded in code do not reach it.
    for (QComboBox* box : {CB_ComNum, CB_Baud, CB_Parity, CB_DataBits, CB_StopBits})
        connectGuarded(box, &QComboBox::activated, this, [this] { CB_ComNumSelect(); });
    connectGuarded(Btn_Reset, &QPushButton::clicked, this, [this] { Btn_ResetClick(); });
    connectGuarded(Btn_ClearView, &QPushButton::clicked, this,
                   [this] { console.Btn_ClearViewClick(); });
    connectGuarded(Btn_SaveView, &QPushButton::clicked, this,
                   [this] { console.Btn_SaveViewClick(); });
    connectGuarded(Btn_Send, &QPushButton::clicked, this, [this] { Btn_SendClick(); });
    connectGuarded(Btn_OpenFile, &QPushButton::clicked, this, [this] { Btn_OpenFileClick(); });
    connectGuarded(Btn_ClearMome, &QPushButton::clicked, this, [this] { Btn_ClearMomeClick(); });
    // toggled fires on programmatic changes too, so Btn_SendClick's setChecked(false) also runs
    // CB_AutoSendClick.
    connectGuarded(CB_AutoSend, &QCheckBox::toggled, this, [this] { console.CB_AutoSendClick(); });
    // One eventFilter serves Edt_Interval, Memo_Show and SendMemo, dispatching on the watched
    // object.
    Edt_Interval->installEventFilter(this); // Edt_IntervalKeyPress
    Timer_AutoSend->OnTimer = [this] { Timer_AutoSendTimer(); };
    connectGuarded(Btn_About, &QPushButton::clicked, this, [this] { console.Btn_AboutClick(); });
    connectGuarded(Btn_CountReset, &QPushButton::clicked, this, [this] { Btn_CountResetClick(); });
    Timer_WatchState->OnTimer = [this] { console.Timer_WatchStateTimer(); };
    ComPort1->OnTrigger = [this](platform::ComPort& cp, std::uint16_t msg, std::uint16_t handle,
                                 std::uint16_t data) { ComPort1Trigger(cp, msg, handle, data); };
    Memo_Show->installEventFilter(this); // Memo_ShowKeyDown
    SendMemo->installEventFilter(this);  // SendMemoKeyPress
    FindDialog1->OnFind = [this] { FindDialog1Find(); };
    connectGuarded(N6, &QAction::triggered, this, [this] { N6Click(); });
    connectGuarded(N2, &QAction::triggered, this, [this] { N2Click(); });
    connectGuarded(N1, &QAction::triggered, this, [this] { N1Click(); });
    connectGuarded(N3, &QAction::triggered, this, [this] { N3Click(); });
    connectGuarded(N4, &QAction::triggered, this, [this] { N4Click(); });
    // Enabled last, once every handler is bound; its first tick comes a full 500 ms later.
    Timer_WatchState->setEnabled(true);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edt_Interval && event->type() == QEvent::InputMethod) {
        // Characters composed by an input method are typed characters too:
        // the interval box keeps only their digits.
        auto* input = static_cast<QInputMethodEvent*>(event);
        QString digits;
        // Example: a commit of "12a3" becomes "123" and is sent again as a new event. That event
        // passes through this filter once more, where digits equal the commit, so it returns false
        // and the box takes it. The original event is swallowed.
        for (QChar c : input->commitString())
            if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
                digits += c;
        if (digits == input->commitString())
            return false;
        QInputMethodEvent filtered(input->preeditString(), input->attributes());
        filtered.setCommitString(digits, input->replacementStart(), input->replacementLength());
        QCoreApplication::sendEvent(Edt_Interval, &filtered);
        return true;
    }
    // Key presses on every watched object skip Form::eventFilter.
    if (event->type() != QEvent::KeyPress)
        return Form::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool discard = false;
    platform::ui::guard([&] {
        if (watched == Edt_Interval) {
            Edt_IntervalKeyPress(key);
        } else if (watched == Memo_Show) {
            Memo_ShowKeyDown(key);
        } else if (watched == SendMemo) {
            SendMemoKeyPress(key);
        }
    });
    // The handlers reject a key by calling ignore(). The event is accepted again so it does not
    // travel on to the parent, and returning true drops it before the control sees it.
    discard = !key->isAccepted();
    key->setAccepted(true);
    return discard;
}

// ------------------------------------------------------------ send path

void TMainForm::Timer_AutoSendTimer() {
    // With kMaxNestedSends = 2, a tick sends while 0 or 1 sends are running and is skipped when 2
    // are.
    if (state.sendDepth < kMaxNestedSends)
        Btn_SendClick();
}

void TMainForm::Btn_SendClick() {
    // depth stays bound to state.sendDepth for the whole call, including the early return and the
    // rethrow.
    const DepthCount depth(state.sendDepth);
    // Both views are cleared first, so whatever they show afterwards was received after this send
    // began.
    Memo_Show->clear();
    re_dec->clear();
    AnsiString text = SendMemo->text();
    if (CB_AddCenter->isChecked())
        text += '\r';
    // A closed port stops auto-send as well, so later ticks do not raise the message again. The
    // count is left unchanged.
    if (!ComPort1->isOpen()) {
        CB_AutoSend->setChecked(false);
        platform::ui::showMessage(ansi("串口未打开。"));
        return;
    }
    std::size_t counted = 0;
    try {
        if (CB_hexSend->isChecked()) {
            // planHexSend also sets RequestParamCount, which the receive path uses to decide when
            // a reply is complete.
            const HexSend plan = planHexSend(text);
            state.RequestParamCount = plan.requestParamCount;
            for (const std::string& chunk : plan.chunks) {
                console.SendHex(chunk);
                console.WaitForOutBuffer(16);
            }
            // In hex mode the count comes from the plan's counted bytes; in text mode it is the
            // text's size, including any added '\r'.
            counted = plan.counted.size();
        } else {
            for (const std::string& chunk : chunksOf(text, kChunkSize)) {
                console.waitForRoom(static_cast<std::int32_t>(chunk.size()));
                ComPort1->putString(chunk);
                console.WaitForOutBuffer(16);
            }
            counted = text.size();
        }
    } catch (...) {
        // A send stopped by the port's error stops auto-send too, or every
        // tick would wait out a stalled line and show the box again.
        CB_AutoSend->setChecked(false);
        throw;
    }
    // Reached only when every chunk went out: a throw skips both the count and the clearing of the
    // send area.
    console.addTxCount(static_cast<std::int64_t>(counted));
    if (CB_ShowSend->isChecked())
        SendMemo->clear();
}

// ------------------------------------------------------------ receive path

void TMainForm::ComPort1Trigger(platform::ComPort& CP, std::uint16_t Msg, std::uint16_t,
                                std::uint16_t Data) {
    console.receiveEvent(CP, Msg, Data, state.reply, [this] {
        // The reply is shown only once it holds as many values as the last hex send asked for, and
        // it is reset only after showdec returns.
        if (state.reply.complete(state.RequestParamCount)) {
            const std::string text = state.reply.clean();
            showdec(text, state.RequestParamCount);
            state.reply.reset();
        }
    });
}

void TMainForm::showdec(const AnsiString& text, std::uint16_t count) {
    // Values are numbered from 1, and a count of 0 adds no line. Example: count 2 adds lines for
    // parameter 1 and parameter 2. i is wider than count, so the loop also ends when count is
    // 65535.
    for (std::uint32_t i = 1; i <= count; ++i) {
        const auto value = registerValue(text, i);
        // Lines already added for earlier values stay in re_dec when this throws.
        if (!value)
            throw std::invalid_argument("register value is not hexadecimal");
        re_dec->addLine(ansi("第") + platform::intToStr(i) + ansi("个参数=") +
                        platform::intToStr(*value));
    }
}

// ------------------------------------------------------------ settings file

void TMainForm::FormCreate() {
    readSettings(m_programPath, *this, ansi("串口通讯控制器"), storedControls(*this));
}

void TMainForm::FormClose(CloseAction&) {
    // Uses the same list as FormCreate, so the values are written in the order they are read.
    writeSettings(m_programPath, *this, storedControls(*this));
}

// ------------------------------------------------------------ window handlers

void TMainForm::Btn_OpenFileClick() {
    if (OpenDialog1->execute())
        SendMemo->loadFromFile(OpenDialog1->fileName());
}

void TMainForm::Btn_ClearMomeClick() {
    SendMemo->clear();
}

void TMainForm::Edt_IntervalKeyPress(QKeyEvent* key) {
    // Delete and Tab type no character in the framework; here they carry one.
    const QString typed = key->text();
    // Keys with no text, such as arrows and modifiers, pass through untouched.
    if (typed.isEmpty() || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Tab ||
        key->key() == Qt::Key_Backtab)
        return;
    const QChar c = typed.front();
    // Only digits and backspace get through; a letter is ignored here and then dropped by
    // eventFilter.
    if (!(c >= QLatin1Char('0') && c <= QLatin1Char('9')) && c != QChar(0x08))
        key->ignore();
}

void TMainForm::Memo_ShowKeyDown(QKeyEvent* key) {
    // F3 searches again from the end of the current selection. Ctrl+F opens the dialog only when
    // no mouse button is held, and the keypad modifier is tolerated. Neither key is ignored, so
    // both still reach Memo_Show.
    if (key->key() == Qt::Key_F3) {
        FindDialog1Find();
    } else if (key->key() == Qt::Key_F &&
               (key->modifiers() & ~Qt::KeypadModifier) == Qt::ControlModifier &&
               QGuiApplication::mouseButtons() == Qt::NoButton) {
        FindDialog1->execute();
    }
}

void TMainForm::SendMemoKeyPress(QKeyEvent* key) {
    // Modifiers are not checked, so Shift+Enter sends as well.
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        CB_EnterSend->isChecked()) {
        key->ignore(); // no line break goes into the send area
        Btn_SendClick();
    }
}

void TMainForm::FindDialog1Find() {
    // Example: a selection starting at 10 with length 4 makes the search start at 14; with no
    // selection it starts at 0.
    const int start =
        Memo_Show->selLength() > 0 ? Memo_Show->selStart() + Memo_Show->selLength() : 0;
    const QString what = platform::toQString(FindDialog1->findText());
    const int found = Memo_Show->findText(what, start);
    if (found >= 0) {
        Memo_Show->setFocus();
        Memo_Show->setSelection(found, static_cast<int>(what.size()));
    } else {
        platform::ui::showMessage(ansi("没有查到相应数据。"));
        Memo_Show->setSelection(0, 0);
    }
}

void TMainForm::N6Click() {
    Memo_Show->undo();
}
void TMainForm::N2Click() {
    Memo_Show->cut();
}
void TMainForm::N1Click() {
    Memo_Show->copy();
}
void TMainForm::N3Click() {
    Memo_Show->paste();
}
void TMainForm::N4Click() {
    Memo_Show->selectAll();
}

} // namespace portlook
