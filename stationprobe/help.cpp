/*
 * Builds the help window. A raised panel fills the form, and inside it a read-only memo shows the
 * fixed help lines in the 宋体 font, its background taken from the menu colour. The text is set once
 * in the constructor, and the view is put back at its start.
 */
#include "stationprobe/help.h"

#include "text/ansi.h"
#include "ui/application.h"

#include <QApplication>
#include <QFrame>
#include <QMenu>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace stationprobe {

namespace {

// Lines 1, 2 and 12 are indented with blanks; two empty lines close the text.
const char* const kHelpLines[] = {
    "      串行口测试软件使用说明",
    "    本程序只提供测试我公司仪表使用。",
    "当运行测试程序，请根据提示输入串行口",
    "、波特率，在设置完以后，程序进入主窗",
    "体。如果需要读下位机的参数（系统默认",
    "），只需点击发送或定时发送，即可看到",
    "发送的数据（HEX 16进制，DEC 十进制）",
    "。如果需要写下位机参数，请点击“读”",
    "旁边的“[]”，输入站号、参数地址、需",
    "要更改的参数，点击发送。即可看到发送",
    "的数据（HEX 16进制，DEC 十进制）。",
    "   注：本程序使用研详PCL745通信卡或",
    "通信模块7520极其具备半双工自动切换的",
    "通信产品。",
    "",
    "",
};
// Adding or removing a line without changing TForm1::kLineCount stops the build.
static_assert(std::size(kHelpLines) == TForm1::kLineCount);

} // namespace

TForm1::TForm1(QWidget* owner) : platform::ui::Form(owner) {
    setObjectName("Form1");
    setCaption("Form1");
    setFont(platform::ui::framesFont("MS Sans Serif", 11));
    setOuterBounds(257, 146, 431, 319);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(Panel1);

    Memo1 = new QPlainTextEdit(Panel1);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFrameShape(QFrame::StyledPanel);
    Memo1->setFrameShadow(QFrame::Sunken);
    Memo1->setFont(platform::ui::framesFont(platform::ansi("宋体"), 21));
    QPalette palette = Memo1->palette();
    palette.setColor(QPalette::Text, Qt::black);
    // Taking Base from the menu palette's Window colour gives the memo the menu background instead
    // of the usual edit base.
    palette.setColor(QPalette::Base, QApplication::palette("QMenu").color(QPalette::Window));
    Memo1->setPalette(palette);
    auto* inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(Memo1);

    QStringList lines;
    // Each line takes the same ansi and toQString path as the window's other texts. join puts a
    // newline between lines, so the two empty entries end the text with two newline characters.
    for (const char* line : kHelpLines)
        lines << platform::toQString(platform::ansi(line));
    Memo1->setPlainText(lines.join('\n'));
    // Moving the cursor to the start opens the memo scrolled to its first line, with focus on it.
    Memo1->moveCursor(QTextCursor::Start);
    Memo1->setFocus();
    createForm();
}

} // namespace stationprobe
