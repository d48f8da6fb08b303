#include "portlook/console.h"

#include "portlook/hextext.h"
#include "portlook/replyaccumulator.h"

#include "comm/comport.h"
#include "richedit/richedit.h"
#include "text/format.h"
#include "text/numbers.h"
#include "ui/application.h"
#include "ui/filedialogs.h"
#include "ui/form.h"
#include "ui/lamp.h"
#include "ui/messagebox.h"
#include "ui/statusbar.h"
#include "ui/timer.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace portlook {

using platform::ansi;

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Handles events as they come for `span`, then returns.
void answerEventsFor(std::chrono::milliseconds span) {
    const auto until = std::chrono::steady_clock::now() + span;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(span);
    while (std::chrono::steady_clock::now() < until)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

AnsiString textOf(const QComboBox* box) {
    return platform::fromQString(box->currentText());
}

// Item index of the parity box: 0 even, 1 mark, 2 none, 3 odd, 4 space.
platform::Parity parityOfIndex(int index) {
    switch (index) {
    case 0:
        return platform::Parity::Even;
    case 1:
        return platform::Parity::Mark;
    case 3:
        return platform::Parity::Odd;
    case 4:
        return platform::Parity::Space;
    default:
        return platform::Parity::None;
    }
}

// The system's short-date and long-time formats, as the framework's
// date-and-time text.
QString dateTimeText(const QDateTime& at) {
    const QLocale locale = QLocale::system();
    QString time = locale.timeFormat(QLocale::LongFormat);
    time.remove(QLatin1Char('t'));
    return locale.toString(at, locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') +
                                   time.trimmed());
}

// The lamp's colour, and what it means for a screen reader.
void showPortState(platform::ui::Lamp* lamp, bool open) {
    lamp->setColor(open ? QColor(0, 255, 0) : QColor(255, 0, 0));
    const QString name = platform::toQString(ansi(open ? "串口已打开" : "串口已关闭"));
    if (lamp->accessibleName() != name)
        lamp->setAccessibleName(name);
}

} // namespace

Console::Console(ConsoleControls controls, ConsoleOptions options, ConsoleCounters& counters)
    : m_c(controls), m_options(std::move(options)), m_counters(counters) {
    if (m_c.receiveView)
        m_c.receiveView->setBound(kReceiveViewCharacters, kReceiveViewParagraphs);
    if (m_c.valueView)
        m_c.valueView->setBound(kValueViewCharacters, kValueViewParagraphs);
    // Text typed into a line-setting box is only text: it selects no item
    // (port and parity go by the selected item) and re-opens nothing; the
    // next re-open reads it. Picking an item from the list, or with the
    // arrow keys, still selects.
    for (QComboBox* box : {m_c.comNum, m_c.baud, m_c.parity, m_c.dataBits, m_c.stopBits}) {
        if (!box || !box->lineEdit())
            continue;
        QObject::disconnect(box->lineEdit(), &QLineEdit::editingFinished, box, nullptr);
        box->setCompleter(nullptr);
    }
}

void Console::SendHex(const AnsiString& text) {
    std::string badPair;
    const auto bytes = hexPairsToBytes(text, &badPair);
    if (!bytes)
        throw platform::ConvertError(
            platform::wsprintf(ansi("'%s' 不是一个有效的整形值"), {badPair}));
    if (bytes->empty())
        return;
    waitForRoom(static_cast<std::int32_t>(bytes->size()));
    m_c.port->putBlock(bytes->data(), static_cast<int>(bytes->size()));
}

void Console::WaitForOutBuffer(std::int32_t n) {
    platform::ui::processMessages();
    waitForRoom(n);
    sleepMs(20);
}

void Console::waitForRoom(std::int32_t n) {
    // While the far end does not read (flow control held, a stopped peer)
    // the window keeps answering between the polls, and an output that has
    // not drained for the component's stall limit ends the send with its
    // error. Handlers run in between may close the port (nothing then waits)
    // or start a send of their own, which waits in its own call.
    using Clock = std::chrono::steady_clock;
    n = std::min(n, m_c.port->outSize());
    int used = m_c.port->outBuffUsed();
    auto drained = Clock::now();
    while (m_c.port->outSize() - used < n) {
        answerEventsFor(std::chrono::milliseconds(200));
        const int now = m_c.port->outBuffUsed();
        if (now < used)
            drained = Clock::now();
        used = now;
        if (m_c.port->outSize() - used < n &&
            Clock::now() - drained >= platform::ComPort::kOutputStallLimit)
            throw m_c.port->outputStallError();
    }
}

void Console::addTxCount(std::int64_t characters) {
    m_counters.TxCount = wrappingAdd(m_counters.TxCount, characters);
    m_c.statusBar->setPanelText(1, ansi("发送：") + platform::intToStr(m_counters.TxCount));
}

void Console::receiveEvent(platform::ComPort& port, std::uint16_t msg, std::uint16_t count,
                           ReplyAccumulator& reply, const std::function<void()>& decode) {
    if (msg != platform::ComPort::TriggerAvail)
        return;
    try {
        AnsiString chunk;
        std::int32_t bytes = 0;
        try {
            chunk = readReceived(port, count, m_c.hexGet->isChecked(), bytes);
        } catch (...) {
            // The bytes read so far stay counted, as they were counted one
            // by one; the rest of the event is skipped.
            addRxCount(bytes, false);
            reply.add({}, bytes);
            throw;
        }
        addRxCount(bytes);
        reply.add(chunk, bytes);
        diff(chunk);
        decode();
    } catch (...) {
        // Every failure of the receive handler is dropped silently.
    }
}

AnsiString Console::readReceived(platform::ComPort& port, int count, bool hex,
                                 std::int32_t& taken) {
    // One take of the whole event.
    AnsiString bytes(static_cast<std::size_t>(std::max(0, count)), '\0');
    taken = port.getBlock(bytes.data(), count);
    bytes.resize(static_cast<std::size_t>(taken));
    if (taken < count)
        throw platform::ComPortError(ansi("串口输入缓冲区中没有数据"));
    if (!hex)
        return bytes;
    return platform::hexBytes(bytes, " ");
}

void Console::addRxCount(std::int32_t bytes, bool show) {
    m_counters.RxCount = wrappingAdd(m_counters.RxCount, bytes);
    if (!show)
        return;
    static const AnsiString label = ansi("接收："); // once per event otherwise
    m_c.statusBar->setPanelText(2, label + platform::intToStr(m_counters.RxCount));
}

void Console::diff(const AnsiString& text) {
    if (m_c.stopShow->isChecked())
        return;
    if (m_c.lineByLine->isChecked())
        zhuhang(text);
    else
        leijia(text);
}

void Console::zhuhang(const AnsiString& text) {
    m_c.receiveView->addLine(text);
}

void Console::leijia(const AnsiString& text) {
    AppendToLastLine(text);
}

void Console::AppendToLastLine(const AnsiString& text) {
    m_c.receiveView->appendToLastLine(text);
}

void Console::ComPortInit() {
    try {
        m_c.port->setOpen(false);
        showPortState(m_c.lamp, false);
        sleepMs(50);
        m_c.port->setComNumber(m_c.comNum->currentIndex() + 1);
        m_c.port->setBaud(platform::strToInt(textOf(m_c.baud)));
        m_c.port->setParity(parityOfIndex(m_c.parity->currentIndex()));
        m_c.port->setDataBits(platform::strToInt(textOf(m_c.dataBits)));
        m_c.port->setStopBits(platform::strToInt(textOf(m_c.stopBits)));
        m_c.port->setOpen(true);
    } catch (...) {
        platform::ui::showMessage(ansi("串口不存在或被占用。"));
    }
}

void Console::InitDate() {
    m_counters.RxCount = 0;
    m_counters.TxCount = 0;
    m_c.statusBar->setPanelText(1, ansi("发送：0"));
    m_c.statusBar->setPanelText(2, ansi("接收：0"));
}

void Console::FormShow() {
    m_c.form->setCaption(platform::ui::applicationTitle());
    InitDate();
    ComPortInit();
}

void Console::Timer_WatchStateTimer() {
    showPortState(m_c.lamp, m_c.port->isOpen());
    m_c.statusBar->setPanelText(0,
                                platform::fromQString(dateTimeText(QDateTime::currentDateTime())));
    m_c.statusBar->setPanelText(3, m_options.versionText);
}

void Console::Btn_ClearViewClick() {
    m_c.receiveView->clear();
    m_c.valueView->clear();
}

void Console::Btn_SaveViewClick() {
    if (m_c.saveDialog->execute())
        m_c.receiveView->saveToFile(m_c.saveDialog->fileName());
}

void Console::Btn_AboutClick() {
    m_c.about->showModal();
}

void Console::CB_AutoSendClick() {
    if (m_c.autoSend->isChecked()) {
        m_c.autoSendTimer->setInterval(
            platform::strToInt(platform::fromQString(m_c.interval->text())));
        m_c.autoSendTimer->setEnabled(true);
    } else {
        m_c.autoSendTimer->setEnabled(false);
    }
}

void Console::FormResize() {
    // A maximized window has the screen's size; resizing it would restore it.
    if (m_c.form->isMaximized())
        return;
    const QRect outer = m_c.form->outerBounds();
    if (outer.width() < m_options.minWidth)
        m_c.form->setOuterWidth(m_options.minWidth);
    if (outer.height() < m_options.minHeight)
        m_c.form->setOuterHeight(m_options.minHeight);
}

} // namespace portlook
