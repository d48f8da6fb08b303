/*
 * Builds the tester window from the control template, binds its controls to members and its
 * signals to handlers, and runs the exchange. OnOpenPort opens the selected port into its
 * PortRecord and shares the handle through m_hPort. Typing a command builds m_txFrame through
 * BuildRequestFrame. OnSend writes that frame, waits the chosen delay, reads one reply with
 * ReceiveReply and shows its register values when it matches. Members and controls move through
 * doDataExchange: updateData(true) reads the controls and updateData(false) writes them back. The
 * repeat timer calls OnSend through OnTimer until a send finds no open port or Stop Repeat is
 * pressed.
 */
#include "testerdlg.h"

#include "aboutdlg.h"
#include "pictures.h"
#include "rtucheck/hextext.h"
#include "testerdlgtemplate.h"

#include "text/numbers.h"
#include "ui/application.h"
#include "ui/focus.h"
#include "ui/messagebox.h"
#include "ui/timer.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <charconv>
#include <chrono>
#include <initializer_list>
#include <thread>

namespace rtucheck {

using platform::ansi;
using platform::AnsiString;
using platform::toQString;
using platform::ui::DialogComboBox;

// A control disabled with the focus keeps it, so a key meant for it presses
// no other button.
constexpr auto enable = platform::ui::setControlEnabled;

namespace {

// Shown in the port setting field while no port is open, and as the error text when Send finds
// none open.
const char* const kPortNotOpen = "COM PORT尚未開啟,請先開啟";
// Added to the system menu by onInitDialog unless ansi gives an empty text for it.
const char* const kAboutItem = "關於 rtucheck(&A)...";

// The leading decimal number of a text, as the C library reads it in its
// default locale: the point is the decimal separator whatever the desktop's
// language. A text without a number gives 0.
double leadingDecimal(const AnsiString& text) {
    // Skips blanks: the space and the control characters from tab through carriage return, the set
    // isspace uses in the C locale.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r')))
        ++i;
    double value = 0;
    // from_chars takes no leading plus sign and leaves value untouched when no number starts here,
    // so "abc" gives 0; "0.2" gives 0.2, which OnSend turns into 200 ms.
    std::from_chars(text.data() + i, text.data() + text.size(), value);
    return value;
}

// The port text goes into a record of 9 characters, which every COMn name
// fits. A device path (/dev/ttyUSB0) is longer as a rule and is kept whole:
// cut, it would name no device at all.
AnsiString portText(const AnsiString& typed) {
    // Example: "COM12345678" is cut to "COM123456", while "/dev/ttyS0" stays whole because it
    // holds a slash.
    return typed.find('/') != AnsiString::npos ? typed : typed.substr(0, 9);
}

// A CR LF separated text for a static control.
QString staticText(const AnsiString& text) {
    QString shown = toQString(text);
    // Each CR LF pair becomes a single LF, so the label shows one line break per pair.
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

} // namespace

CTesterDlg::CTesterDlg(QWidget* parent)
    : platform::ui::Dialog(IDD_RTUCHECK_DIALOG, parent), m_hIcon(programIcon()),
      m_timer1(new platform::ui::Timer(this)) {
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("rtucheck"));
    setDialogFont(platform::ui::framesFont("Times New Roman", 15));
    // The font is set before createControls, which sizes every control from baseUnits().
    setTemplateSize(kTemplateWidth, kTemplateHeight);
    // The template is visible from its creation, so it stays where it says
    // instead of being centred: the screen's top-left corner.
    setTemplatePosition(0, 0);
    // createControls has to come before bindHandlers, which connects the member pointers that
    // createControls fills.
    createControls();
    bindHandlers();
}

// Ports and the timer are left as they are: the program ends right after.
CTesterDlg::~CTesterDlg() = default;

// Creates one child widget per template entry, in template order. It stores each entry's
// identifier in the controlId property that control() searches and places the widget by its
// dialog-unit rectangle. It then binds the members by identifier and names them.
void CTesterDlg::createControls() {
    for (const ControlTemplate& t : dialogTemplate102()) {
        QWidget* w = nullptr;
        const QString text = QString::fromUtf8(t.text);
        switch (t.kind) {
        // The title is a centred label inside a sunken panel frame.
        case ControlKind::Title: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignCenter);
            label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            w = label;
            break;
        }
        case ControlKind::GroupBox:
            w = new QGroupBox(text, this);
            break;
        case ControlKind::Label: {
            auto* label = new QLabel(text, this);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            // Only labels taller than one 8-unit line wrap, such as the 57-unit contact block;
            // single-line labels keep their text on one line.
            label->setWordWrap(t.height > 8);
            w = label;
            break;
        }
        case ControlKind::EditCombo:
        case ControlKind::ListCombo:
            // The flag passed is true only for EditCombo entries.
            w = new DialogComboBox(t.kind == ControlKind::EditCombo, this);
            break;
        case ControlKind::Button:
        case ControlKind::DefaultButton: {
            auto* button = new QPushButton(text, this);
            // Autodefault buttons take the default role while they hold the focus; Exit is the
            // template's only default button.
            button->setFocusPolicy(Qt::StrongFocus);
            button->setAutoDefault(true);
            button->setDefault(t.kind == ControlKind::DefaultButton);
            w = button;
            break;
        }
        case ControlKind::Edit:
        case ControlKind::ReadOnlyField:
            w = new QLineEdit(this);
            break;
        case ControlKind::MultiLineField: {
            auto* edit = new QPlainTextEdit(this);
            edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            w = edit;
            break;
        }
        case ControlKind::Picture:
            w = new QLabel(this);
            break;
        }
        // Every entry with identifier 0 gets controlId 0, which control() refuses to look up.
        w->setProperty("controlId", t.id);
        if (t.disabled)
            w->setEnabled(false);
        // Combo rectangles, such as 48 by 45 units for COM Port, go to setDroppedGeometry; all
        // other controls go straight to setGeometry.
        const QRect r = platform::ui::dialogUnitsToPixels(baseUnits(), t.x, t.y, t.width, t.height);
        if (t.kind == ControlKind::EditCombo || t.kind == ControlKind::ListCombo)
            static_cast<DialogComboBox*>(w)->setDroppedGeometry(r);
        else
            w->setGeometry(r);
    }

    // Each lookup goes through control(), so an identifier that no template entry carries leaves
    // its member null.
    auto find = [this](int id) { return control(id); };
    auto combo = [&](int id) { return static_cast<DialogComboBox*>(find(id)); };
    auto button = [&](int id) { return static_cast<QPushButton*>(find(id)); };
    auto edit = [&](int id) { return static_cast<QLineEdit*>(find(id)); };
    auto label = [&](int id) { return static_cast<QLabel*>(find(id)); };
    // DDX_Control: the members, in their order.
    m_comboDelay = combo(1064);
    m_staticMakerContact = label(1063);
    m_staticMakerName = label(1062);
    m_staticLogo = label(1058);
    m_comboSign = combo(1061);
    m_comboRegisterSize = combo(1056);
    m_btnReset = button(1015);
    m_btnStopRepeat = button(1017);
    m_btnRepeatSend = button(1016);
    m_editPortSetting = edit(1028);
    m_btnClose = button(1025);
    m_btnOpen = button(1024);
    m_btnSend = button(1014);
    m_editMessage = edit(1026);
    m_comboStopBits = combo(1005);
    m_comboPort = combo(1000);
    m_comboParity = combo(1004);
    m_comboDataBits = combo(1003);
    m_comboBaud = combo(1002);
    m_editReceived = static_cast<QPlainTextEdit*>(find(1027));
    m_editCommand = edit(1029);
    m_editCrc = edit(1006);
    m_editRepeatSeconds = edit(1059);
    m_editDecimals = edit(1007);
    m_btnExit = button(8);
    // Value fields carry consecutive identifiers from 1035, the numbering that valueField gives
    // them, so field k lands in m_valueFields[k].
    for (int k = 0; k < kValueFields; ++k)
        m_valueFields[k] = label(1035 + k);

    const std::pair<QWidget*, const char*> names[] = {
        {m_comboDelay, "m_comboDelay"},
        {m_staticMakerContact, "m_staticMakerContact"},
        {m_staticMakerName, "m_staticMakerName"},
        {m_staticLogo, "m_staticLogo"},
        {m_comboSign, "m_comboSign"},
        {m_comboRegisterSize, "m_comboRegisterSize"},
        {m_btnReset, "m_btnReset"},
        {m_btnStopRepeat, "m_btnStopRepeat"},
        {m_btnRepeatSend, "m_btnRepeatSend"},
        {m_editPortSetting, "m_editPortSetting"},
        {m_btnClose, "m_btnClose"},
        {m_btnOpen, "m_btnOpen"},
        {m_btnSend, "m_btnSend"},
        {m_editMessage, "m_editMessage"},
        {m_comboStopBits, "m_comboStopBits"},
        {m_comboPort, "m_comboPort"},
        {m_comboParity, "m_comboParity"},
        {m_comboDataBits, "m_comboDataBits"},
        {m_comboBaud, "m_comboBaud"},
        {m_editReceived, "m_editReceived"},
        {m_editCommand, "m_editCommand"},
        {m_editCrc, "m_editCrc"},
        {m_editRepeatSeconds, "m_editRepeatSeconds"},
        {m_editDecimals, "m_editDecimals"},
        {m_btnExit, "m_btnExit"},
    };
    // Each bound control gets its member name as its object name. Value field k gets "value"
    // followed by k, as in value0, value1.
    for (const auto& [w, name] : names)
        w->setObjectName(QString::fromLatin1(name));
    for (int k = 0; k < kValueFields; ++k)
        m_valueFields[k]->setObjectName(QStringLiteral("value%1").arg(k));
}

// Searches only direct children, which is where createControls puts every control, and returns the
// first whose controlId matches. Id 0 is rejected because a widget without the property also reads
// as 0.
QWidget* CTesterDlg::control(int id) const {
    if (id == 0)
        return nullptr;
    for (QObject* child : children()) {
        auto* w = qobject_cast<QWidget*>(child);
        if (w && w->property("controlId").toInt() == id)
            return w;
    }
    return nullptr;
}

// The message map, in its order.
void CTesterDlg::bindHandlers() {
    notify(m_btnOpen, &QPushButton::clicked, [this] { OnOpenPort(); });
    notify(m_btnClose, &QPushButton::clicked, [this] { OnClosePort(); });
    notify(m_btnSend, &QPushButton::clicked, [this] { OnSend(); });
    // The timer calls OnTimer(1) on each tick; OnTimer never looks at the identifier.
    m_timer1->OnTimer = [this] { OnTimer(1); };
    notify(m_btnReset, &QPushButton::clicked, [this] { OnReset(); });
    notify(m_comboPort, &DialogComboBox::selChange, [this] { OnSelchangePort(); });
    notify(m_btnRepeatSend, &QPushButton::clicked, [this] { OnRepeatSend(); });
    notify(m_btnStopRepeat, &QPushButton::clicked, [this] { OnStopRepeat(); });
    // textChanged fires on every edit, including text set from code, so OnChangeCommand runs once
    // per keystroke.
    notify(m_editCommand, &QLineEdit::textChanged, [this] { OnChangeCommand(); });
    notify(m_comboRegisterSize, &DialogComboBox::selChange, [this] { OnSelchangeRegisterSize(); });
    notify(m_btnExit, &QPushButton::clicked, [this] { OnExit(); });
}

// updateData(true) copies the controls into the members and checks the ranges: 1 to 10000 seconds
// for the repeat and 0 to 100 decimals. updateData(false) writes the members back, the received
// text into the multi-line field.
void CTesterDlg::doDataExchange(platform::ui::DataExchange& dx) {
    dx.text(m_editReceived, m_strReceived);
    dx.text(m_editCommand, m_strCommand);
    dx.text(m_editCrc, m_strCrc);
    dx.number(m_editRepeatSeconds, m_nRepeatSeconds);
    dx.minMaxUInt(m_nRepeatSeconds, 1, 10000);
    dx.number(m_editDecimals, m_nDecimals);
    dx.minMaxUInt(m_nDecimals, 0, 100);
}

bool CTesterDlg::onInitDialog() {
    platform::ui::Dialog::onInitDialog();

    const AnsiString aboutItem = ansi(kAboutItem);
    if (!aboutItem.empty()) {
        appendSystemMenuSeparator();
        appendSystemMenuItem(IDM_ABOUTBOX, aboutItem);
    }
    setWindowIcon(m_hIcon);

    // insertString(-1, ...) appends, so each list keeps the order given here and the index passed
    // picks the default; for example, 4 selects 9600 in the baud list.
    auto fill = [](DialogComboBox* box, std::initializer_list<const char*> items, int selected) {
        for (const char* item : items)
            box->insertString(-1, item);
        box->setCurSel(selected);
    };
    fill(m_comboPort, {"COM1", "COM2", "COM3", "COM4"}, 0);
    fill(m_comboBaud, {"300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"},
         4);
    fill(m_comboDataBits, {"8", "7"}, 0);
    fill(m_comboParity, {"None", "Even", "Odd"}, 0);
    // Index 1 selects 2 stop bits, not 1.
    fill(m_comboStopBits, {"1", "2"}, 1);
    fill(m_comboRegisterSize, {"2", "4"}, 0);
    // Kept equal to the selected entry 0 of the size list, since OnSelchangeRegisterSize runs only
    // when the selection changes.
    m_registerSize = 2;
    fill(m_comboSign, {"Unsign", "Sign"}, 0);

    // Every port record starts closed with no handle, so selecting any COM entry first enables
    // Open.
    for (PortRecord& record : m_ports) {
        record.status = PortClosed;
        record.handle.reset();
    }
    setPortSetting(ansi(kPortNotOpen));
    m_hPort.reset();
    m_bPortOpen = 0;
    m_txLength = 0;
    // Blanks the value fields, which the template creates showing 000000.
    ClearRegisterValues();
    // Entry 1 is 0.2, a 200 ms wait after each write.
    fill(m_comboDelay, {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"}, 1);

    m_staticLogo->setPixmap(logoBitmap());
    // The label takes the bitmap's size in place of its template rectangle of 22 by 19 units.
    m_staticLogo->resize(m_staticLogo->pixmap().size());
    m_staticLogo->show();
    // Both maker labels get CR LF separated text, which staticText turns into line breaks.
    m_staticMakerName->setText(staticText("Doranic\r\nCo., Ltd."));
    m_staticMakerContact->setText(staticText("No. 1, Sec. 1, Example Rd.\r\n"
                                             "Taipei City, Taiwan\r\n"
                                             "Tel: +886-2-0000-0000\r\n"
                                             "www.doranic.example\r\n"
                                             "E-mail: service@doranic.example"));
    return true;
}

void CTesterDlg::setMessage(const AnsiString& text) {
    m_editMessage->setText(toQString(text));
}

void CTesterDlg::setPortSetting(const AnsiString& text) {
    m_editPortSetting->setText(toQString(text));
}

void CTesterDlg::enablePortBoxes(bool on) {
    for (QWidget* box :
         {static_cast<QWidget*>(m_comboPort), static_cast<QWidget*>(m_comboBaud),
          static_cast<QWidget*>(m_comboDataBits), static_cast<QWidget*>(m_comboParity),
          static_cast<QWidget*>(m_comboStopBits)})
        enable(box, on);
}

void CTesterDlg::OnOpenPort() {
    // Typing over the COM Port box leaves no entry selected; the record is
    // then the one of the entry selected last.
    const int i = m_comboPort->currentIndex();
    // An index outside the four records, such as -1 with nothing selected, does nothing.
    if (i < 0 || i >= static_cast<int>(m_ports.size()))
        return;
    PortRecord& record = m_ports[static_cast<std::size_t>(i)];
    // Each box's text is cut to the size of its record field: 9 characters for the baud rate, 1
    // for data and stop bits, 4 for parity. Parity "None" is therefore passed as None and opens
    // with no parity.
    const AnsiString port = portText(m_comboPort->windowText());
    const AnsiString baud = m_comboBaud->windowText().substr(0, 9);
    const AnsiString dataBits = m_comboDataBits->windowText().substr(0, 1);
    const AnsiString parity = m_comboParity->windowText().substr(0, 4);
    const AnsiString stopBits = m_comboStopBits->windowText().substr(0, 1);

    record.portName = port;
    record.baudRate = platform::leadingNumber(baud);
    record.dataBits = platform::leadingNumber(dataBits);
    record.stopBits = platform::leadingNumber(stopBits);
    record.parityText = parity;
    // The handle is stored in the record even when it is empty, so a failed open leaves the record
    // without a handle.
    record.handle = OpenSerialPort(record.portName.c_str(), record.baudRate,
                                   record.parityText.c_str(), record.dataBits, record.stopBits);
    if (record.handle) {
        m_bPortOpen = 1;
        // m_hPort shares the record's handle; OnSend writes and reads through it.
        m_hPort = record.handle;
        record.status = PortOpen;
        setMessage(record.portName + ansi(" 開啟成功!"));
        // "%s %d %d %c %d"; an empty parity text puts the terminating zero in
        // place of %c, and the text ends there.
        AnsiString setting = record.portName + " " + std::to_string(record.baudRate) + " " +
                             std::to_string(record.dataBits) + " ";
        if (!record.parityText.empty())
            setting += record.parityText[0] + (" " + std::to_string(record.stopBits));
        // For COM1 at 9600 baud, 8 data bits, Even parity and 2 stop bits, this shows "COM1 9600 8
        // E 2".
        setPortSetting(setting);
        enable(m_btnOpen, false);
        enable(m_btnClose, true);
        // The line setting boxes, COM Port included, stay locked while the port is open, so the
        // current entry still names the open record when Close is pressed.
        enablePortBoxes(false);
        m_editCommand->setFocus(Qt::OtherFocusReason);
    } else {
        // Selecting this entry again keeps both buttons disabled, as OnSelchangePort handles a
        // failed record.
        record.status = PortFailed;
        setMessage(record.portName + ansi("無法使用(可能被佔用)!"));
        enable(m_btnOpen, false);
        enable(m_btnClose, false);
    }
}

void CTesterDlg::OnClosePort() {
    const int i = m_comboPort->currentIndex();
    if (i < 0 || i >= static_cast<int>(m_ports.size()))
        return;
    PortRecord& record = m_ports[static_cast<std::size_t>(i)];
    // On a failed close nothing else changes: the record, m_hPort and the locked boxes stay as
    // they are.
    if (!CloseSerialPort(record.handle)) {
        setMessage(record.portName + ansi(" 關閉失敗!"));
        return;
    }
    setMessage(record.portName + ansi(" 關閉成功!"));
    setPortSetting(ansi(kPortNotOpen));
    m_bPortOpen = 0;
    m_hPort.reset();
    record.handle.reset();
    record.status = PortClosed;
    enable(m_btnOpen, true);
    enable(m_btnClose, false);
    enablePortBoxes(true);
}

void CTesterDlg::OnSelchangePort() {
    // Typed text leaves no entry selected, so it stops at the range check and changes no button.
    const int i = m_comboPort->getCurSel();
    if (i < 0 || i >= static_cast<int>(m_ports.size()))
        return;
    switch (m_ports[static_cast<std::size_t>(i)].status) {
    case PortClosed:
        enable(m_btnOpen, true);
        enable(m_btnClose, false);
        setMessage({});
        break;
    case PortFailed:
        enable(m_btnOpen, false);
        enable(m_btnClose, false);
        // The name comes from the entry's position, not from the stored port name; index 2, for
        // example, gives COM3.
        setMessage("COM" + std::to_string(i + 1) + ansi("無法使用(可能被佔用)!"));
        break;
    // An open record changes nothing.
    default:
        break;
    }
}

void CTesterDlg::OnReset() {
    m_strCommand.clear();
    m_strCrc.clear();
    m_strReceived.clear();
    // Only the three texts are cleared here; m_txFrame and m_txLength keep the last built frame.
    updateData(false);
    m_editCommand->setFocus(Qt::OtherFocusReason);
}

void CTesterDlg::OnRepeatSend() {
    // Only a failing interval keeps the repeat from starting.
    if (!updateData(true) && failedField() == m_editRepeatSeconds)
        return;
    enable(m_btnSend, false);
    enable(m_btnRepeatSend, false);
    enable(m_editRepeatSeconds, false);
    enable(m_btnReset, false);
    enable(m_btnStopRepeat, true);
    // The interval is in milliseconds: 5 seconds gives 5000, and the largest allowed, 10000
    // seconds, gives 10000000, which fits an int.
    setTimer1(static_cast<int>(m_nRepeatSeconds * 1000));
}

void CTesterDlg::OnStopRepeat() {
    enable(m_btnSend, true);
    enable(m_btnRepeatSend, true);
    enable(m_editRepeatSeconds, true);
    enable(m_btnReset, true);
    enable(m_btnStopRepeat, false);
    // Also reached from OnTimer when a send finds no open port.
    killTimer1();
}

void CTesterDlg::OnChangeCommand() {
    updateData(true);
    // Only a non-empty text of even length builds a frame. "0103" (4 characters) builds; "010"
    // waits for its next character and keeps the previous frame and CRC.
    if (!m_strCommand.empty() && m_strCommand.size() % 2 == 0)
        BuildRequestFrame();
}

void CTesterDlg::OnExit() {
    // Enter elsewhere arrives as a press of the default button: ignored.
    if (focusWidget() == m_btnExit)
        endDialog(platform::ui::IDCANCEL);
}

void CTesterDlg::OnSysCommand(unsigned nID, long lParam) {
    // The low four bits of the command are masked off before the comparison, so any value from
    // 0x10 through 0x1F opens the About box.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDlg dlgAbout(this);
        dlgAbout.doModal();
    } else {
        defaultSysCommand(nID);
    }
    (void)lParam;
}

void CTesterDlg::onSysCommand(unsigned command, long lParam) {
    OnSysCommand(command, lParam);
}

void CTesterDlg::done(int result) {
    // The window timer goes away with the window.
    m_timer1->setEnabled(false);
    platform::ui::Dialog::done(result);
}

bool CTesterDlg::repeatRunning() const {
    return m_timer1->enabled();
}

int CTesterDlg::repeatIntervalMs() const {
    return m_timer1->interval();
}

// SetTimer on a running timer starts it again with the new elapse.
void CTesterDlg::setTimer1(int elapseMs) {
    m_timer1->setEnabled(false);
    m_timer1->setInterval(elapseMs);
    m_timer1->setEnabled(true);
}

void CTesterDlg::killTimer1() {
    m_timer1->setEnabled(false);
}

// ---- the exchange ----

int CTesterDlg::ComputeCrc16(const std::uint8_t* bytes, std::int32_t count) {
    // The qualified call reaches the namespace function of the same name; an unqualified call here
    // would resolve to this member itself.
    return rtucheck::ComputeCrc16(bytes, count);
}

void CTesterDlg::BuildRequestFrame() {
    // buildFrame fills m_txFrame from the command text and returns its length and CRC text. OnSend
    // writes m_txLength + 2 bytes, so a length of 6 sends 8.
    const BuiltFrame built = buildFrame(m_strCommand, m_txFrame);
    m_txLength = built.length;
    m_strCrc = built.crcText;
    // Writes the new CRC text into its field.
    updateData(false);
}

int CTesterDlg::OnSend() {
    updateData(true);
    // The delay comes from the list's text: "0.2" gives 200 ms, and text holding no number gives
    // no wait.
    const double seconds = leadingDecimal(m_comboDelay->windowText());
    const int delayMs = static_cast<int>(seconds * 1000);
    // With no open port the box is shown and 0 is returned, which OnTimer takes as the end of the
    // repeat.
    if (!m_bPortOpen) {
        platform::ui::messageBox(this, ansi(kPortNotOpen), ansi("錯誤"),
                                 platform::ui::MessageIcon::None);
        return 0;
    }
    WriteSerialPort(m_txFrame.data(), m_txLength + 2u, m_hPort);
    // The dialog does not respond while it waits, as the exchange is synchronous.
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // The value fields are blanked before the read, so a reply that fails or does not match leaves
    // them empty.
    ClearRegisterValues();
    // A copy: a nested exchange may close the port meanwhile.
    const PortHandle port = m_hPort;
    // Values are shown only for a matching reply whose second byte is 3; its third byte goes on as
    // the byte count. Whether or not a reply came, 1 is returned, so the repeat keeps running.
    if (ReceiveReply(port) == 1 && m_rxFrame[1] == 3)
        ShowRegisterValues(m_rxFrame[2]);
    return 1;
}

int CTesterDlg::ReceiveReply(const PortHandle& port) {
    // Cleared first, so a read of 0 bytes leaves the Received field empty.
    m_strReceived.clear();
    const std::uint32_t n = ReadSerialPort(port);
    if (n == 0) {
        updateData(false);
        return 0;
    }
    // Copied out of g_serialReadBuffer at once, since the next read refills it.
    storeReply(m_rxFrame, g_serialReadBuffer, n);
    m_strReceived = hexText(g_serialReadBuffer, n);
    updateData(false);
    // Returns 1 only when replyMatches accepts the reply against the frame that was sent.
    return replyMatches(m_rxFrame, m_txFrame) ? 1 : 0;
}

void CTesterDlg::ShowRegisterValues(std::uint16_t byteCount) {
    // registerValueCount turns the reply's byte count and the chosen size of 2 or 4 bytes into the
    // number of values to show.
    const int count = registerValueCount(byteCount, m_registerSize);
    for (int k = 0; k < count; ++k) {
        const std::uint32_t raw = registerValue(m_rxFrame, k, m_registerSize);
        // Runs for every value, so the decimals field is read again each time.
        updateData(true);
        // Entry 0 is Unsign; any other selection formats the value as signed.
        const bool isSigned = m_comboSign->getCurSel() != 0;
        m_valueFields[static_cast<std::size_t>(k)]->setText(
            toQString(registerValueText(raw, m_registerSize, isSigned, m_nDecimals)));
    }
}

void CTesterDlg::OnSelchangeRegisterSize() {
    const int sel = m_comboRegisterSize->getCurSel();
    // Entry 0 gives 2 bytes and entry 1 gives 4; no selection, such as typed text, keeps the size
    // from before.
    if (sel == 0)
        m_registerSize = 2;
    else if (sel == 1)
        m_registerSize = 4;
}

void CTesterDlg::ClearRegisterValues() {
    // Empties every value field, including those that a shorter reply would not fill.
    for (QLabel* field : m_valueFields)
        field->setText(QString());
}

void CTesterDlg::OnTimer(int nIDEvent) {
    (void)nIDEvent;
    // OnSend can show a modal message box, whose event loop keeps delivering ticks; while the flag
    // is 0 those ticks return at once instead of sending again.
    if (m_module.s_timerReady == 0)
        return;
    m_module.s_timerReady = 0;
    // A send that finds no open port ends the repeat and restores the buttons.
    if (OnSend() == 0) {
        killTimer1();
        OnStopRepeat();
    }
    m_module.s_timerReady = 1;
}

} // namespace rtucheck
