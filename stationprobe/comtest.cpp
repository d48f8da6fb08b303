/*
 * Builds and runs the station tester's main window. createControls places the labels, edits,
 * memos, check boxes, buttons, timer and about menu on a client widget, and bindHandlers wires
 * them to the click handlers. FormCreate runs when the form is created: it asks for the port and
 * the baud, then opens the port. Every single send and every timer tick goes to Button1Click,
 * which hands one run to the StationExchange. The nested View class lets that exchange reach the
 * controls by object name, while the check-box handlers switch write mode and zero the counters
 * kept in m_state.
 */
#include "stationprobe/comtest.h"

#include "comm/portnames.h"
#include "stationprobe/help.h"
#include "text/numbers.h"
#include "ui/application.h"
#include "ui/errorbox.h"
#include "ui/focus.h"
#include "ui/inputbox.h"
#include "ui/memo.h"
#include "ui/messagebox.h"
#include "ui/timer.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace stationprobe {

using platform::ansi;
using platform::AnsiString;
using platform::fromQString;
using platform::toQString;

namespace {

// Start-up texts are kept in buffers of 10 bytes: 9 and the terminator.
constexpr std::size_t kTypedTextLength = 9;
constexpr int kMemo2StartLines = 89;

// The about box names the maker; its name and numbers did not come with the
// program, so neutral words stand in their place.
constexpr const char* kMakerName = "仪表制造商";
constexpr const char* kMakerPhone = "电话：        传真：";

// A control disabled with the focus keeps it, so a key meant for it presses
// no other button.
constexpr auto enable = platform::ui::setControlEnabled;

// Space kept between a label of the top row and the next one.
constexpr int kLabelGap = 8;

// A long device path would print over the baud text beside it: it is shown
// shortened to the room before that text, and whole in the tooltip.
void showPortName(QLabel* label, const QString& name, int room) {
    // Qt::ElideMiddle keeps both ends of the path and puts an ellipsis in the middle. For example,
    // with Label2 at x 358 and Label1 at x 224, the room is 358 - 224 - 8 = 126.
    const QString shown = label->fontMetrics().elidedText(name, Qt::ElideMiddle, room);
    label->setText(shown);
    // The tooltip is set only when the text was shortened. An empty QString removes a tip left
    // from an earlier name.
    label->setToolTip(shown == name ? QString() : name);
    label->adjustSize();
}

QString qs(const char* utf8) {
    return toQString(ansi(utf8));
}

// Given to StationPort as its warning callback, so port trouble shows a modal warning box that has
// no parent window.
void warn(const AnsiString& text) {
    platform::ui::messageBox(nullptr, text, ansi("警告"), platform::ui::MessageIcon::Warning);
}

} // namespace

// The window's controls as the exchange sees them.
class TCFORM::View : public ExchangeView {
public:
    // Holds only a reference to the form; each call looks its control up again by object name.
    explicit View(TCFORM& form) : m_form(form) {}

    // The static_casts in these helpers rely on each Control naming a widget of the matching type;
    // controlName gives the same object names that createControls sets.
    AnsiString text(Control edit) const override { return fromQString(lineEdit(edit)->text()); }
    bool isChecked(Control box) const override { return checkBox(box)->isChecked(); }
    void setEnabled(Control control, bool enabled) override {
        platform::ui::setControlEnabled(widget(control), enabled);
    }
    void setText(Control edit, const AnsiString& text) override {
        lineEdit(edit)->setText(toQString(text));
    }
    void clear(Control memo) override { this->memo(memo)->clear(); }
    void addLine(Control memo, const AnsiString& line) override {
        platform::ui::addMemoLine(this->memo(memo), toQString(line));
    }

private:
    QWidget* widget(Control control) const {
        // The controls of this window only: the help window, a child of this
        // one while it is shown, has a Memo1 of its own.
        const auto* client = m_form.findChild<QWidget*>("client", Qt::FindDirectChildrenOnly);
        // Both lookups search direct children only, so a deeper widget with the same object name
        // is never matched.
        return client->findChild<QWidget*>(controlName(control), Qt::FindDirectChildrenOnly);
    }
    QLineEdit* lineEdit(Control control) const { return static_cast<QLineEdit*>(widget(control)); }
    QCheckBox* checkBox(Control control) const { return static_cast<QCheckBox*>(widget(control)); }
    QPlainTextEdit* memo(Control control) const {
        return static_cast<QPlainTextEdit*>(widget(control));
    }

    TCFORM& m_form;
};

// Members are built in declaration order: m_port gets the warn callback, then m_view, and then
// m_exchange, which binds references to m_state.exchange, the view and the port. All three must
// therefore be declared before m_exchange.
TCFORM::TCFORM(QWidget* parent)
    : platform::ui::Form(parent), m_port(warn), m_view(std::make_unique<View>(*this)),
      m_exchange(std::make_unique<StationExchange>(m_state.exchange, *m_view, m_port)) {
    setObjectName("CFORM");
    setCaption(ansi(" 串行口测试程序"));
    setFont(platform::ui::framesFont(ansi("宋体"), 21));
    // Controls must exist before bindHandlers connects to them, and createForm comes after both so
    // the form is complete when it is created.
    createControls();
    bindHandlers();
    createForm();
}

TCFORM::~TCFORM() = default;

void TCFORM::createControls() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    // The menu is drawn in the system's menu font, not in the window's.
    MainMenu1->setFont(QApplication::font("QMenuBar"));
    // View::widget finds controls under this object name, so renaming it breaks every lookup the
    // exchange makes.
    auto* client = new QWidget(this);
    client->setObjectName("client");
    // The layout puts the menu bar above the client widget with no margins or spacing, so control
    // positions are measured from the client's top-left corner below the menu.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(MainMenu1);
    layout->addWidget(client);
    const QFont smallFont = platform::ui::framesFont(ansi("宋体"), 13);

    // Navy labels are bold and drawn in RGB(0, 0, 128); only the three top labels that show port,
    // baud and frame format use this.
    auto label = [client](const char* name, int x, int y, int w, int h, const char* text,
                          bool navy = false) {
        auto* l = new QLabel(qs(text), client);
        l->setObjectName(name);
        platform::ui::place(l, x, y, w, h);
        // Labels size themselves to their text, so a wider stand-in font does
        // not clip them.
        l->adjustSize();
        if (navy) {
            QFont f = l->font();
            f.setBold(true);
            l->setFont(f);
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, QColor(0, 0, 128));
            l->setPalette(p);
        }
        return l;
    };
    // With tabStop false the field gets Qt::ClickFocus, so Tab skips it but a click still focuses
    // it. Edit4 to Edit8 are made this way.
    auto edit = [client](const char* name, int x, int y, int w, int h, const char* text,
                         bool tabStop) {
        auto* e = new QLineEdit(qs(text), client);
        e->setObjectName(name);
        platform::ui::place(e, x, y, w, h);
        if (!tabStop)
            e->setFocusPolicy(Qt::ClickFocus);
        return e;
    };
    // Memos always show a vertical scroll bar and take focus only by click, so Tab passes over
    // them even though they appear in tabOrder.
    auto memo = [client](const char* name, int x, int y, int w, int h, const char* hint) {
        auto* m = new QPlainTextEdit(client);
        m->setObjectName(name);
        platform::ui::place(m, x, y, w, h);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m->setToolTip(qs(hint));
        m->setFocusPolicy(Qt::ClickFocus);
        return m;
    };
    auto checkBox = [client](const char* name, int x, int y, int w, int h, const char* text) {
        auto* c = new QCheckBox(qs(text), client);
        c->setObjectName(name);
        platform::ui::place(c, x, y, w, h);
        return c;
    };
    auto button = [client](const char* name, int x, int y, int w, int h, const char* text,
                           const char* hint) {
        auto* b = new QPushButton(qs(text), client);
        b->setObjectName(name);
        platform::ui::place(b, x, y, w, h);
        b->setToolTip(qs(hint));
        return b;
    };

    // Label1 to Label3 start empty and are filled by FormCreate. Label5 is kept as a member
    // because CheckBox3Click switches its text between read and write.
    Label1 = label("Label1", 224, 16, 73, 21, "", true);
    Label2 = label("Label2", 358, 16, 73, 21, "", true);
    Label3 = label("Label3", 534, 16, 73, 21, "", true);
    label("Label4", 184, 78, 53, 21, "站 号");
    Label5 = label("Label5", 184, 124, 21, 21, "读");
    label("Label6", 184, 162, 53, 21, "参 数");
    label("Label7", 280, 64, 33, 21, "HEX");
    label("Label8", 376, 64, 33, 21, "DEC");
    label("Label9", 488, 96, 84, 21, "正确次数");
    label("Label10", 488, 158, 84, 21, "错误次数");
    label("Label11", 488, 220, 84, 21, "发送次数");
    label("Label12", 472, 281, 105, 21, "错误的原因");
    label("Label13", 472, 352, 105, 21, "错误校验和");
    label("Label14", 632, 64, 126, 21, "出错时的数据");
    label("Label15", 120, 270, 42, 21, "毫秒");

    Memo1 = memo("Memo1", 264, 96, 65, 315, "接收到的十六进制数据");
    // Edit1 to Edit3 hold station number, address and value. FormCreate disables Edit2 and Edit3
    // until write mode is checked.
    Edit1 = edit("Edit1", 52, 74, 89, 29, "1", true);
    Edit2 = edit("Edit2", 52, 115, 89, 29, "0", true);
    Edit3 = edit("Edit3", 52, 156, 89, 29, "0", true);
    Memo2 = memo("Memo2", 16, 306, 233, 105, "上位机发送的数据");
    // kMemo2StartLines - 1 = 88 newline characters give Memo2 89 empty lines at start.
    Memo2->setPlainText(QString(kMemo2StartLines - 1, '\n'));
    CheckBox2 = checkBox("CheckBox2", 52, 202, 113, 21, "清除数据");
    Button1 = button("Button1", 152, 238, 89, 25, "发送", "单次发送");
    Edit4 = edit("Edit4", 472, 119, 105, 29, "", false);
    Edit5 = edit("Edit5", 472, 181, 105, 29, "", false);
    Edit6 = edit("Edit6", 472, 242, 105, 29, "", false);
    // CheckBox3 has no caption of its own and sits beside Label5. Click focus keeps it out of the
    // Tab chain.
    CheckBox3 = checkBox("CheckBox3", 216, 126, 17, 17, "");
    CheckBox3->setFocusPolicy(Qt::ClickFocus);
    Button2 = button("Button2", 36, 238, 89, 25, "定时发送", "1次/秒");
    Memo3 = memo("Memo3", 332, 96, 137, 315, "接收到的十进制数据");
    Memo3->setFont(smallFont);
    Edit7 = edit("Edit7", 472, 311, 105, 29, "", false);
    Edit8 = edit("Edit8", 472, 382, 105, 29, "", false);
    CheckBox1 = checkBox("CheckBox1", 184, 198, 73, 25, "校验");
    // Retry mode starts checked. This runs before bindHandlers, so the toggled handler that zeroes
    // the counters does not fire here.
    CheckBox1->setChecked(true);
    CheckBox1->setToolTip(qs("不正确，重发6次，发送6次以后，还不正确，当做误码"));
    Memo4 = memo("Memo4", 584, 96, 65, 315, "接收到的十六进制数据");
    Memo5 = memo("Memo5", 660, 96, 137, 315, "接收到的十进制数据");
    Memo5->setFont(smallFont);
    // The start value matches the timer's 4000 ms interval. Button2Click reads Edit9 again each
    // time timed sending starts.
    Edit9 = edit("Edit9", 42, 264, 79, 29, "4000", true);

    // Created stopped; only Button2Click starts and stops it.
    Timer1 = new platform::ui::Timer(this);
    Timer1->setObjectName("Timer1");
    Timer1->setInterval(4000);
    Timer1->setEnabled(false);

    N1 = MainMenu1->addMenu(qs("关于"));
    N1->setObjectName("N1");
    N2 = N1->addAction(qs("帮助"));
    N2->setObjectName("N2");
    N3 = N1->addAction(qs("关于"));
    N3->setObjectName("N3");

    // Tab order by the order numbers; controls without a tab stop only take
    // the focus by click.
    QWidget* const tabOrder[] = {Memo1, Edit1,     Edit2, Edit3,     Memo2,   CheckBox2, Button1,
                                 Edit4, Edit5,     Edit6, CheckBox3, Button2, Memo3,     Edit7,
                                 Edit8, CheckBox1, Memo4, Memo5,     Edit9};
    // Chains neighbours pairwise, so the 19 widgets take 18 setTabOrder calls. Starting at 1 keeps
    // i - 1 in range.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    setOuterBounds(0, 137, 812, 469);
}

void TCFORM::bindHandlers() {
    using platform::ui::connectGuarded;
    connectGuarded(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // A click and each timer tick run the same handler, so timed sending is repeated single sends.
    // StationExchange::run refuses a tick that arrives while a warning box of an earlier run is
    // open.
    Timer1->OnTimer = [this] { Button1Click(); };
    connectGuarded(CheckBox3, &QCheckBox::toggled, this, [this] { CheckBox3Click(); });
    // Toggled also fires for changes made in code, so when CheckBox2Click unchecks its own box it
    // runs again and returns at its first test.
    connectGuarded(CheckBox2, &QCheckBox::toggled, this, [this] { CheckBox2Click(); });
    connectGuarded(CheckBox1, &QCheckBox::toggled, this, [this] { CheckBox1Click(); });
    connectGuarded(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(N2, &QAction::triggered, this, [this] { N2Click(); });
    connectGuarded(N3, &QAction::triggered, this, [this] { N3Click(); });
}

void TCFORM::FormCreate() {
    using platform::ui::inputBox;
    // The typed text goes through typedPortName, and that result is both shown in Label1 and
    // handed to open.
    const AnsiString portName =
        platform::typedPortName(inputBox(ansi("串行口"), ansi("COM1、COM2、COM3、COM4"), "COM1"));
    showPortName(Label1, toQString(portName), Label2->x() - Label1->x() - kLabelGap);
    // The baud text is cut to kTypedTextLength = 9 characters; for example, a typed 1152000000
    // becomes 115200000.
    const AnsiString baudText = inputBox(ansi("波特率"), ansi("9600、4800、2400、1200"), "9600")
                                    .substr(0, kTypedTextLength);
    Label2->setText(toQString(baudText));
    Label2->adjustSize();
    Label3->setText("8-N-1");
    Label3->adjustSize();
    // Read mode is the start state, so address and value stay disabled until CheckBox3 is checked.
    enable(Edit2, false);
    enable(Edit3, false);
    Edit6->setText("0");
    // The callback given to open replaces all three top labels with ERROR and drops Label1's
    // tooltip, so no full path is left behind the error text.
    m_port.open(portName, baudText, [this] {
        Label1->setToolTip(QString());
        for (QLabel* label : {Label1, Label2, Label3}) {
            label->setText("ERROR");
            label->adjustSize();
        }
    });
}

void TCFORM::FormClose() {
    m_port.close();
}

void TCFORM::Button1Click() {
    // The bool from run is not used. The exchange itself disables and re-enables Button1 and fills
    // the counters and memos through View.
    m_exchange->run();
}

void TCFORM::CheckBox3Click() {
    if (CheckBox3->isChecked()) {
        Label5->setText(qs("写"));
        enable(Edit2, true);
        enable(Edit3, true);
    } else {
        // Leaving write mode sets address and value back to 0 before disabling them, so the next
        // write starts from 0.
        Label5->setText(qs("读"));
        Edit2->setText("0");
        Edit3->setText("0");
        enable(Edit2, false);
        enable(Edit3, false);
    }
}

// Works as a one-shot button. It clears all five memos and the counts, sets the counters to 0 and
// the error fields to a blank, then unchecks itself. resetCounters also bumps CounterResets, which
// tells an exchange waiting in a warning box that its counted send is gone.
void TCFORM::CheckBox2Click() {
    if (!CheckBox2->isChecked())
        return;
    for (QPlainTextEdit* memo : {Memo1, Memo2, Memo3, Memo4, Memo5})
        memo->clear();
    m_state.exchange.resetCounters();
    Edit4->setText("0");
    Edit5->setText("0");
    Edit6->setText("0");
    Edit7->setText(" ");
    Edit8->setText(" ");
    CheckBox2->setChecked(false);
}

// Zeroes the three counts on every toggle, on or off. Unlike CheckBox2, it leaves the memos and
// Edit7/Edit8 as they are.
void TCFORM::CheckBox1Click() {
    m_state.exchange.resetCounters();
    Edit4->setText("0");
    Edit5->setText("0");
    Edit6->setText("0");
}

void TCFORM::Button2Click() {
    // Each click flips TimedSending, and the new value picks the branch. While timed sending runs,
    // Button1, Edit2 and Edit3 are disabled.
    m_state.TimedSending = !m_state.TimedSending;
    if (m_state.TimedSending) {
        Button2->setText(qs("停止发送"));
        enable(Button1, false);
        // Read only now: a change while timed sending runs waits for the next start.
        Timer1->setInterval(platform::leadingNumber(fromQString(Edit9->text())));
        Timer1->setEnabled(true);
        enable(Edit2, false);
        enable(Edit3, false);
    } else {
        Button2->setText(qs("定时发送"));
        enable(Button1, true);
        Timer1->setEnabled(false);
        // On stop, address and value come back only in write mode.
        enable(Edit2, CheckBox3->isChecked());
        enable(Edit3, CheckBox3->isChecked());
    }
}

void TCFORM::N2Click() {
    // The help window is parented to this one while shown, which is why View::widget searches only
    // the client widget's direct children.
    TForm1 help(this);
    help.showModal();
}

void TCFORM::N3Click() {
    // The pieces are joined with two CR-LF pairs each, which leaves an empty line between them in
    // the box.
    platform::ui::messageBox(nullptr,
                             ansi("  ") + ansi(kMakerName) + "\r\n\r\n" +
                                 ansi("如果您有什么问题，请与我们联系") + "\r\n\r\n" +
                                 ansi(kMakerPhone),
                             ansi("关于"), platform::ui::MessageIcon::None);
}

} // namespace stationprobe
