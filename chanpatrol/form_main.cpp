#include "chanpatrol/form_main.h"

#include "chanpatrol/patrol.h"

#include "portlook/consolewindow.h"
#include "portlook/hextext.h"

#include "comm/comport.h"
#include "richedit/richedit.h"
#include "text/format.h"
#include "text/numbers.h"
#include "ui/application.h"
#include "ui/errorbox.h"
#include "ui/filedialogs.h"
#include "ui/lamp.h"
#include "ui/messagebox.h"
#include "ui/panel.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <array>

namespace chanpatrol {

using platform::ansi;
using platform::ui::Align;
using platform::ui::connectGuarded;
using platform::ui::place;
using namespace portlook::kit;

namespace {

AnsiString textOf(const QString& text) {
    return platform::fromQString(text);
}

// The settings the close handler writes after the window's own, in its
// order; the create handler reads them in the same order.
std::array<StoredControl, 12> storedControls(Tmainform& f) {
    return {{{"HexGet", f.cb_hexget, 0},
             {"StopShow", f.cb_stopshow, 0},
             {"Clear", f.cb_clean, 1},
             {"Show", f.cb_show, 0},
             {"hexSend", f.cb_hexsend, 0},
             {"Interval", f.Edt_Interval, 1000},
             {"ComNum", f.cb_comnum, 0},
             // Any index that names no item, -1 too, leaves the type box empty.
             {"types", f.cb_type, 0, false},
             {"Baud", f.cb_bt, 6}, // "57600" in this window's list
             {"Parity", f.cb_parity, 2},
             {"DataBits", f.cb_data, 3},
             {"StopBits", f.cb_stop, 0}}};
}

// The receive views' face.
platform::RichEdit* view(QWidget* parent, const char* name) {
    auto* edit = richEdit(parent, name);
    edit->setFont(platform::ui::framesFont(ansi("MS Sans Serif"), 13));
    return edit;
}

// Replaces the items and keeps the text, with no item selected; the box's
// handlers do not run.
void replaceItems(QComboBox* box, int count) {
    const QSignalBlocker block(box);
    const QString text = box->currentText();
    box->clear();
    for (int i = 0; i < count; ++i)
        box->addItem(QString::number(i));
    box->setCurrentIndex(-1);
    box->setEditText(text);
}

// Typed text is only text: it selects the item that reads the same, or none.
void selectTyped(QComboBox* box, const QString& text) {
    const int index = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index == box->currentIndex())
        return;
    const QSignalBlocker block(box);
    const int cursor = box->lineEdit()->cursorPosition();
    box->setCurrentIndex(index);
    box->setEditText(text);
    box->lineEdit()->setCursorPosition(cursor);
}

// Picking an item or typing is a change of the box; setting it from the
// program is not.
template <class F> void onChange(QComboBox* box, QObject* receiver, F handler) {
    QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
    box->setCompleter(nullptr);
    connectGuarded(box, &QComboBox::activated, receiver, handler);
    connectGuarded(box->lineEdit(), &QLineEdit::textEdited, receiver,
                   [box, handler](const QString& text) {
                       selectTyped(box, text);
                       handler();
                   });
}

} // namespace

Tmainform::Tmainform(QString programPath, QWidget* parent)
    : Form(parent), console(buildControls(), {685, 562, ansi("version.dll")}, state),
      m_programPath(programPath.isEmpty() ? QCoreApplication::applicationFilePath()
                                          : std::move(programPath)) {
    bindHandlers();
    createForm();
}

Tmainform::~Tmainform() {
    delete SaveDialog1; // not a QObject: no parent deletes it
}

portlook::ConsoleControls Tmainform::buildControls() {
    setObjectName("mainform");
    setCaption(ansi("32路巡检"));
    setFont(platform::ui::framesFont(ansi("MS Sans Serif"), 11));
    setClientSize(677, 545);

    // Bottom first: the status bar, then the bottom panel; the port panel
    // fills the height that remains.
    StatusBar1 = statusBar(this, "StatusBar1", {250, 120, 120, 50});

    Panel2 = panel(this, "Panel2", Align::Bottom, 141);
    Panel3 = panel(Panel2, "Panel3", Align::Left, 297);
    cb_hexsend = checkBox(Panel3, "cb_hexsend", "十六进制发送", 8, 8, 105);
    cb_autosend = checkBox(Panel3, "cb_autosend", "自动发送", 8, 32, 105);
    Label6 = label(Panel3, "Label6", "自动发送周期", 8, 62);
    Edt_Interval = lineEdit(Panel3, "Edt_Interval", "1000", 88, 58, 49, 21);
    Label7 = label(Panel3, "Label7", "毫秒", 144, 62);
    Button4 = button(Panel3, "Button4", "手动发送", 200, 8, 81);
    Button4->setEnabled(false);
    Button7 = button(Panel3, "Button7", "系统信息", 8, 98, 81);
    Button8 = button(Panel3, "Button8", "计数复位", 104, 98, 81);

    Label8 = label(Panel2, "Label8", "第", 312, 18);
    Edit3 = lineEdit(Panel2, "Edit3", "01", 328, 14, 41, 21);
    Label9 = label(Panel2, "Label9", "台子机", 376, 18);
    Label10 = label(Panel2, "Label10", "第", 312, 50);
    // The design list, "0" to "5" and an empty item, is replaced at creation.
    ComboBox1 =
        comboBox(Panel2, "ComboBox1", {"0", "1", "2", "3", "4", "5", ""}, "0", 328, 46, 41, 21);
    Label11 = label(Panel2, "Label11", "组", 376, 50);
    Button5 = button(Panel2, "Button5", "单路发送", 432, 14, 81);
    Edit2 = lineEdit(Panel2, "Edit2", "", 432, 48, 121, 21);
    cb_type = comboBox(Panel2, "cb_type", {"32路巡检", "48路巡检"}, "32路巡检", 312, 84, 105, 21);
    cb_type->setCurrentIndex(0);

    Panel1 = panel(this, "Panel1", Align::Left, 145);
    Label1 = label(Panel1, "Label1", "串    口", 8, 14);
    cb_comnum =
        comboBox(Panel1, "cb_comnum", {"COM1", "COM2", "COM3", "COM4"}, "COM1", 56, 10, 81, 21);
    Label2 = label(Panel1, "Label2", "波特率", 8, 40);
    cb_bt = comboBox(Panel1, "cb_bt",
                     {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, "9600",
                     56, 36, 81, 21);
    Label3 = label(Panel1, "Label3", "检验位", 8, 66);
    cb_parity = comboBox(Panel1, "cb_parity", {"pEven", "pMark", "pNone", "pOdd", "pSpace"},
                         "PNONE", 56, 62, 81, 21);
    Label4 = label(Panel1, "Label4", "数据位", 8, 92);
    cb_data = comboBox(Panel1, "cb_data", {"5", "6", "7", "8"}, "8", 56, 88, 81, 21);
    Label5 = label(Panel1, "Label5", "停止位", 8, 118);
    cb_stop = comboBox(Panel1, "cb_stop", {"1", "2"}, "1", 56, 114, 81, 21);
    Shape1 = lamp(Panel1, "Shape1", 12, 149);
    Button1 = button(Panel1, "Button1", "重置窗口", 40, 146, 89);
    Button2 = button(Panel1, "Button2", "清空显示", 8, 182, 121);
    Button3 = button(Panel1, "Button3", "保存显示数据", 8, 214, 121);
    cb_hexget = checkBox(Panel1, "cb_hexget", "十六进制接收", 8, 250, 121);
    cb_stopshow = checkBox(Panel1, "cb_stopshow", "停   止  接   收", 8, 274, 121);
    cb_clean = checkBox(Panel1, "cb_clean", "自动清空接收", 8, 298, 121);
    cb_show = checkBox(Panel1, "cb_show", "逐   行  显   示", 8, 322, 121);

    RichEdit_receive = view(this, "RichEdit_receive");
    RichEdit_receive->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(RichEdit_receive, 152, 8, 248, 369);
    memo_show = view(this, "memo_show");
    place(memo_show, 408, 8, 253, 369);

    // The component's defaults: buffers of 4096 bytes, automatic opening.
    ComPort1 = named(new platform::ComPort(this), "ComPort1");
    Timer1 = timer(this, "Timer1", 1000);
    Timer2 = timer(this, "Timer2", 500);
    SaveDialog1 = new platform::ui::SaveDialog(this);

    return {.form = this,
            .port = ComPort1,
            .receiveView = RichEdit_receive,
            .valueView = memo_show,
            .hexGet = cb_hexget,
            .stopShow = cb_stopshow,
            .lineByLine = cb_show,
            .comNum = cb_comnum,
            .baud = cb_bt,
            .parity = cb_parity,
            .dataBits = cb_data,
            .stopBits = cb_stop,
            .lamp = Shape1,
            .statusBar = StatusBar1,
            .autoSend = cb_autosend,
            .interval = Edt_Interval,
            .autoSendTimer = Timer1,
            .saveDialog = SaveDialog1};
}

void Tmainform::setAboutBox(platform::ui::Form* about) {
    console.setAbout(about);
}

// The event table, in its order. OnCreate, OnShow, OnResize and OnClose are
// the Form's events (onCreate and the others in the header).
void Tmainform::bindHandlers() {
    connectGuarded(cb_comnum, &QComboBox::activated, this, [this] { cb_comnumSelect(); });
    connectGuarded(cb_bt, &QComboBox::activated, this, [this] { cb_btSelect(); });
    connectGuarded(cb_parity, &QComboBox::activated, this, [this] { cb_paritySelect(); });
    connectGuarded(cb_data, &QComboBox::activated, this, [this] { cb_dataSelect(); });
    connectGuarded(cb_stop, &QComboBox::activated, this, [this] { cb_stopSelect(); });
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(cb_autosend, &QCheckBox::toggled, this, [this] { cb_autosendClick(); });
    connectGuarded(Edt_Interval, &QLineEdit::textChanged, this, [this] { Edt_IntervalChange(); });
    connectGuarded(Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connectGuarded(Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connectGuarded(Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    onChange(ComboBox1, this, [this] { ComboBox1Change(); });
    connectGuarded(Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    onChange(cb_type, this, [this] { cb_typeChange(); });
    ComPort1->OnTrigger = [this](platform::ComPort& cp, std::uint16_t msg, std::uint16_t handle,
                                 std::uint16_t data) { ComPort1Trigger(cp, msg, handle, data); };
    Timer1->OnTimer = [this] { Timer1Timer(); };
    Timer2->OnTimer = [this] { Timer2Timer(); };
    Timer2->setEnabled(true);
}

// ------------------------------------------------------------ query

void Tmainform::tolva16(const AnsiString& unitText, const AnsiString& groupText) {
    state.QueryText = queryText(unitText, groupText);
    Edit2->setText(platform::toQString(state.QueryText));
}

void Tmainform::Button5Click() {
    const DepthCount depth(state.sendDepth);
    const AnsiString groupText = textOf(ComboBox1->currentText());
    const AnsiString unitText = textOf(Edit3->text());
    // Ticks go on under a box: auto-send goes off before any refusal, or
    // each tick would open another box.
    try {
        if (platform::strToInt(unitText) > 255) {
            cb_autosend->setChecked(false);
            platform::ui::showMessage(ansi("输入数据超过255!"));
            return;
        }
        tolva16(unitText, groupText);
        // A group of several digits makes a longer text of digits, of which
        // the sender would write a wrong frame. Other texts that are no
        // query hold a character the sender refuses by itself.
        if (state.QueryText.size() != 12 &&
            portlook::hexDigitsOf(state.QueryText) == state.QueryText)
            throw platform::ConvertError(
                platform::wsprintf(ansi("'%s' 不是一个有效的整形值"), {state.QueryText}));
        console.SendHex(state.QueryText);
        console.WaitForOutBuffer(16);
    } catch (...) {
        cb_autosend->setChecked(false);
        throw;
    }
    console.addTxCount(static_cast<std::int64_t>(state.QueryText.size()));
}

void Tmainform::Timer1Timer() {
    if (state.sendDepth >= kMaxNestedQueries)
        return;
    Button5Click();
}

// ------------------------------------------------------------ receive path

void Tmainform::ComPort1Trigger(platform::ComPort& CP, std::uint16_t Msg, std::uint16_t,
                                std::uint16_t Data) {
    // The accumulator's byte count is not looked at: an answer ends where
    // the count of received bytes does.
    console.receiveEvent(CP, Msg, Data, state.RxFrameText, [this] {
        if (state.RxCount % kAnswerLength != 0 || state.decodeDepth >= kMaxNestedDecodes)
            return;
        const DepthCount depth(state.decodeDepth);
        const AnsiString text = state.RxFrameText.clean();
        // Emptied whatever the decode's outcome, with the text that came
        // while its boxes were open.
        struct Empty {
            portlook::ReplyAccumulator& accumulator;
            ~Empty() { accumulator.reset(); }
        } emptyAtEnd{state.RxFrameText};
        showdec(text);
    });
}

void Tmainform::showdec(const AnsiString& text) {
    if (!answerSumRight(text)) {
        platform::ui::showMessage(ansi("数据传输错误!"));
        return;
    }
    const std::vector<std::int32_t> values = answerValues(text);
    for (std::size_t k = 1; k <= values.size(); ++k) {
        std::optional<AnsiString> name = valueLabel(state.DecodeType, static_cast<std::int32_t>(k));
        if (!name)
            platform::ui::showMessage(ansi("选择错误!"));
        memo_show->addLine(name.value_or(AnsiString()) + platform::intToStr(values[k - 1]));
    }
}

// ------------------------------------------------------------ type, group, period

void Tmainform::ComboBox1Change() {
    state.DecodeType = decodeTypeOf(ComboBox1->currentIndex(), cb_type->currentIndex());
}

void Tmainform::cb_typeChange() {
    fillGroups();
}

void Tmainform::fillGroups() {
    replaceItems(ComboBox1, cb_type->currentIndex() == 0 ? 4 : 6);
}

void Tmainform::Edt_IntervalChange() {
    Timer1->setInterval(platform::strToInt(textOf(Edt_Interval->text())));
}

// ------------------------------------------------------------ settings file

void Tmainform::FormCreate() {
    readSettings(m_programPath, *this, caption(), storedControls(*this));
    fillGroups();
}

void Tmainform::FormClose(CloseAction&) {
    writeSettings(m_programPath, *this, storedControls(*this));
}

} // namespace chanpatrol
