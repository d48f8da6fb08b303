#include "chanpatrol/form_main.h"
#include "portlook/windowsettings.h"

#include "chanpatrol/patrol.h"
#include "chanpatrol/settingskeys.h"

#include "portlook/hextext.h"

#include "comm/comport.h"
#include "profile/settingspath.h"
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

namespace chanpatrol {

using platform::ansi;
using platform::ui::Align;
using platform::ui::connectGuarded;
using platform::ui::Panel;
using platform::ui::place;
using portlook::IniFileCloser;
using portlook::readWindowState;
using portlook::selectStoredItem;
using portlook::setStoredBounds;
using portlook::writeOnClose;
using portlook::writeWindowBounds;

namespace {

QString q(std::string_view utf8) {
    return platform::toQString(ansi(utf8));
}

AnsiString textOf(const QString& text) {
    return platform::fromQString(text);
}

template <class W> W* named(W* w, const char* name) {
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

QLabel* label(QWidget* parent, const char* name, std::string_view caption, int x, int y) {
    auto* l = named(new QLabel(q(caption), parent), name);
    place(l, x, y);
    return l;
}

// An editable box in its design state: no item selected, the design text.
QComboBox* comboBox(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                    const char* designText, int x, int y, int w) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : items)
        box->addItem(q(item));
    box->setCurrentIndex(-1);
    box->setEditText(q(designText));
    place(box, x, y, w, 21);
    return box;
}

QCheckBox* checkBox(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w) {
    auto* box = named(new QCheckBox(q(caption), parent), name);
    place(box, x, y, w, 17);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w) {
    auto* b = named(new QPushButton(q(caption), parent), name);
    place(b, x, y, w, 25);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
    auto* e = named(new QLineEdit(QString::fromLatin1(text), parent), name);
    place(e, x, y, w, 21);
    return e;
}

Panel* panel(QWidget* parent, const char* name, Align align, int size) {
    auto* p = named(new Panel(parent), name);
    if (align == Align::Left)
        p->resize(size, p->height());
    else
        p->resize(p->width(), size);
    p->setAlign(align);
    return p;
}

platform::RichEdit* richEdit(QWidget* parent, const char* name) {
    auto* view = named(new platform::RichEdit(parent), name);
    view->setFont(platform::ui::framesFont(ansi("MS Sans Serif"), 13));
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return view;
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

struct DepthCount {
    int& depth;
    explicit DepthCount(int& d) : depth(++d) {}
    ~DepthCount() { --depth; }
    DepthCount(const DepthCount&) = delete;
    DepthCount& operator=(const DepthCount&) = delete;
};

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
    StatusBar1 = named(new platform::ui::StatusBar(this), "StatusBar1");
    for (int width : {250, 120, 120, 50})
        StatusBar1->addPanel(width);

    Panel2 = panel(this, "Panel2", Align::Bottom, 141);
    Panel3 = panel(Panel2, "Panel3", Align::Left, 297);
    cb_hexsend = checkBox(Panel3, "cb_hexsend", "十六进制发送", 8, 8, 105);
    cb_autosend = checkBox(Panel3, "cb_autosend", "自动发送", 8, 32, 105);
    Label6 = label(Panel3, "Label6", "自动发送周期", 8, 62);
    Edt_Interval = edit(Panel3, "Edt_Interval", "1000", 88, 58, 49);
    Label7 = label(Panel3, "Label7", "毫秒", 144, 62);
    Button4 = button(Panel3, "Button4", "手动发送", 200, 8, 81);
    Button4->setEnabled(false);
    Button7 = button(Panel3, "Button7", "系统信息", 8, 98, 81);
    Button8 = button(Panel3, "Button8", "计数复位", 104, 98, 81);

    Label8 = label(Panel2, "Label8", "第", 312, 18);
    Edit3 = edit(Panel2, "Edit3", "01", 328, 14, 41);
    Label9 = label(Panel2, "Label9", "台子机", 376, 18);
    Label10 = label(Panel2, "Label10", "第", 312, 50);
    // The design list, "0" to "5" and an empty item, is replaced at creation.
    ComboBox1 = comboBox(Panel2, "ComboBox1", {"0", "1", "2", "3", "4", "5", ""}, "0", 328, 46, 41);
    Label11 = label(Panel2, "Label11", "组", 376, 50);
    Button5 = button(Panel2, "Button5", "单路发送", 432, 14, 81);
    Edit2 = edit(Panel2, "Edit2", "", 432, 48, 121);
    cb_type = comboBox(Panel2, "cb_type", {"32路巡检", "48路巡检"}, "32路巡检", 312, 84, 105);
    cb_type->setCurrentIndex(0);

    Panel1 = panel(this, "Panel1", Align::Left, 145);
    Label1 = label(Panel1, "Label1", "串    口", 8, 14);
    cb_comnum = comboBox(Panel1, "cb_comnum", {"COM1", "COM2", "COM3", "COM4"}, "COM1", 56, 10, 81);
    Label2 = label(Panel1, "Label2", "波特率", 8, 40);
    cb_bt = comboBox(Panel1, "cb_bt",
                     {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}, "9600",
                     56, 36, 81);
    Label3 = label(Panel1, "Label3", "检验位", 8, 66);
    cb_parity = comboBox(Panel1, "cb_parity", {"pEven", "pMark", "pNone", "pOdd", "pSpace"},
                         "PNONE", 56, 62, 81);
    Label4 = label(Panel1, "Label4", "数据位", 8, 92);
    cb_data = comboBox(Panel1, "cb_data", {"5", "6", "7", "8"}, "8", 56, 88, 81);
    Label5 = label(Panel1, "Label5", "停止位", 8, 118);
    cb_stop = comboBox(Panel1, "cb_stop", {"1", "2"}, "1", 56, 114, 81);
    Shape1 = named(new platform::ui::Lamp(Panel1), "Shape1");
    Shape1->setColor(QColor(255, 0, 0));
    place(Shape1, 12, 149, 19, 19);
    Button1 = button(Panel1, "Button1", "重置窗口", 40, 146, 89);
    Button2 = button(Panel1, "Button2", "清空显示", 8, 182, 121);
    Button3 = button(Panel1, "Button3", "保存显示数据", 8, 214, 121);
    cb_hexget = checkBox(Panel1, "cb_hexget", "十六进制接收", 8, 250, 121);
    cb_stopshow = checkBox(Panel1, "cb_stopshow", "停   止  接   收", 8, 274, 121);
    cb_clean = checkBox(Panel1, "cb_clean", "自动清空接收", 8, 298, 121);
    cb_show = checkBox(Panel1, "cb_show", "逐   行  显   示", 8, 322, 121);

    RichEdit_receive = richEdit(this, "RichEdit_receive");
    RichEdit_receive->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    place(RichEdit_receive, 152, 8, 248, 369);
    memo_show = richEdit(this, "memo_show");
    place(memo_show, 408, 8, 253, 369);

    // The component's defaults: buffers of 4096 bytes, automatic opening.
    ComPort1 = named(new platform::ComPort(this), "ComPort1");
    Timer1 = named(new platform::ui::Timer(this), "Timer1");
    Timer1->setInterval(1000);
    Timer2 = named(new platform::ui::Timer(this), "Timer2");
    Timer2->setInterval(500);
    SaveDialog1 = new platform::ui::SaveDialog(this);

    portlook::ConsoleControls c;
    c.form = this;
    c.port = ComPort1;
    c.receiveView = RichEdit_receive;
    c.valueView = memo_show;
    c.stopShow = cb_stopshow;
    c.lineByLine = cb_show;
    c.comNum = cb_comnum;
    c.baud = cb_bt;
    c.parity = cb_parity;
    c.dataBits = cb_data;
    c.stopBits = cb_stop;
    c.lamp = Shape1;
    c.statusBar = StatusBar1;
    c.autoSend = cb_autosend;
    c.interval = Edt_Interval;
    c.autoSendTimer = Timer1;
    c.saveDialog = SaveDialog1;
    return c;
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
    state.QueryText = "aa";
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
    if (Msg != platform::ComPort::TriggerAvail)
        return;
    try {
        AnsiString chunk;
        std::int32_t bytes = 0;
        try {
            chunk = portlook::Console::readReceived(CP, Data, cb_hexget->isChecked(), bytes);
        } catch (...) {
            // The bytes read so far stay counted; the rest of the event is
            // skipped.
            console.addRxCount(bytes, false);
            throw;
        }
        console.addRxCount(bytes);
        state.RxFrameText.add(chunk, bytes);
        console.diff(chunk);
        if (state.RxCount % kAnswerLength == 0 && state.decodeDepth < kMaxNestedDecodes) {
            const DepthCount depth(state.decodeDepth);
            const AnsiString text = state.RxFrameText.clean();
            // Emptied whatever the decode's outcome, with the text that came
            // while its boxes were open.
            struct Empty {
                portlook::ReplyAccumulator& accumulator;
                ~Empty() { accumulator.reset(); }
            } emptyAtEnd{state.RxFrameText};
            showdec(text);
        }
    } catch (...) {
        // Every failure of the receive handler is dropped silently.
    }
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
    platform::IniFile ini = platform::openSettingsFile(m_programPath);
    auto number = [&](std::string_view name) {
        const SettingsKey& key = settingsKey(name);
        return ini.readInteger(key.section, key.name, key.defaultNumber);
    };
    auto flag = [&](std::string_view name) {
        const SettingsKey& key = settingsKey(name);
        return ini.readBool(key.section, key.name, key.defaultNumber != 0);
    };
    setStoredBounds(*this, number("Top"), number("Left"), number("Width"), number("Height"));
    setCaption(ini.readString(kSectionForm, "Caption", caption()));
    cb_hexget->setChecked(flag("HexGet"));
    cb_stopshow->setChecked(flag("StopShow"));
    cb_clean->setChecked(flag("Clear"));
    cb_show->setChecked(flag("Show"));
    cb_hexsend->setChecked(flag("hexSend"));
    // Any index that names no item, -1 too, leaves the type box empty.
    const std::int32_t type = number("types");
    if (type >= 0 && type < cb_type->count()) {
        cb_type->setCurrentIndex(type);
    } else {
        cb_type->setCurrentIndex(-1);
        cb_type->setEditText(QString());
    }
    fillGroups();
    selectStoredItem(cb_comnum, number("ComNum"));
    selectStoredItem(cb_bt, number("Baud"));
    selectStoredItem(cb_parity, number("Parity"));
    selectStoredItem(cb_data, number("DataBits"));
    selectStoredItem(cb_stop, number("StopBits"));
    Edt_Interval->setText(platform::toQString(platform::intToStr(number("Interval"))));
    readWindowState(ini, *this);
    ini.close();
}

void Tmainform::FormClose(CloseAction&) {
    platform::IniFile ini = platform::openSettingsFile(m_programPath);
    const IniFileCloser closeAtEnd(ini);
    writeOnClose([&] {
        writeWindowBounds(ini, *this);
        const std::pair<std::string_view, QCheckBox*> flags[] = {{"HexGet", cb_hexget},
                                                                 {"StopShow", cb_stopshow},
                                                                 {"Clear", cb_clean},
                                                                 {"Show", cb_show},
                                                                 {"hexSend", cb_hexsend}};
        for (const auto& [name, box] : flags)
            ini.writeBool(kSectionParameter, name, box->isChecked());
        ini.writeInteger(kSectionParameter, "Interval",
                         platform::strToInt(textOf(Edt_Interval->text())));
        const std::pair<std::string_view, QComboBox*> indexes[] = {
            {"ComNum", cb_comnum}, {"types", cb_type},    {"Baud", cb_bt},
            {"Parity", cb_parity}, {"DataBits", cb_data}, {"StopBits", cb_stop}};
        for (const auto& [name, box] : indexes)
            ini.writeInteger(kSectionParameter, name, box->currentIndex());
    });
}

} // namespace chanpatrol
