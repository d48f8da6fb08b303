/*
 * Runs the station window against a virtual station on a pseudo-terminal mapped to COM1, with the
 * prompt answers passed to create. The tests check how typed port and baud texts are cut and
 * applied to the line, and how long device paths are labelled. They also check that the request
 * log keeps its newest line in view, a read and a write through the station, the silent-read
 * timeout for each rate, the wait before a send and late answer bytes heading the next read.
 */
#include "tests/stationprobe/ptyline.h"
#include "tests/stationprobe/virtualstation.h"
#include "windowfixture.h"

#include <QElapsedTimer>

#include <unistd.h>

using namespace stationprobe;
using namespace stationprobe::testing;
using platform::ansi;
using serialtest::Bytes;
using serialtest::PtyPair;
using stationtest::ptyLine;
using stationtest::VirtualStation;

namespace {

// The station's line is COM1.
class StationLine : public WindowTest {
protected:
    StationLine() { pty.mapTo(1); }

    PtyPair pty;
    VirtualStation station{pty};
    // The last six bytes the station received are its newest request; fewer than six give an empty
    // list.
    Bytes lastRequest() {
        const Bytes all = station.received();
        return all.size() < 6 ? Bytes{} : Bytes(all.end() - 6, all.end());
    }
    QStringList memo(const char* name) {
        const QString text = child<QPlainTextEdit>(name)->toPlainText();
        // Splitting an empty text would give one empty line, so an empty text maps to an empty
        // list.
        return text.isEmpty() ? QStringList() : text.split('\n');
    }
};

TEST_F(StationLine, CancelledPromptsOpenCom1At9600EightNOne) {
    create(std::nullopt, std::nullopt);
    EXPECT_EQ(boxes.size(), 0);
    EXPECT_TRUE(form->port().isOpen());
    EXPECT_EQ(text("Label1"), "COM1");
    EXPECT_EQ(text("Label2"), "9600");
    EXPECT_EQ(text("Label3"), "8-N-1");
    // The line settings are read back from the master side of the pty.
    const auto line = ptyLine(pty.masterFd());
    EXPECT_EQ(line.baud, 9600u);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.twoStopBits);
}

TEST_F(StationLine, TypedTextsAreCutToNineBytesAndTheRateIsTheirLeadingNumber) {
    // The port name is cut to nine bytes before it is looked up, so COM100000 must map to the pty.
    // The rate comes from the leading digits of the cut baud text.
    pty.mapTo(100000);
    create(ansi("COM100000XYZ"), ansi("2400baud!!"));
    EXPECT_EQ(boxes.size(), 0);
    EXPECT_EQ(text("Label1"), "COM100000");
    EXPECT_EQ(text("Label2"), "2400baud!");
    EXPECT_EQ(ptyLine(pty.masterFd()).baud, 2400u);
}

TEST_F(StationLine, DevicePathsAreOpenedWhole) {
    // The slave path must be longer than nine bytes, or this test could not show that paths are
    // not cut.
    ASSERT_GT(pty.slavePath().size(), 9u);
    create(ansi(pty.slavePath()), std::nullopt);
    EXPECT_EQ(boxes.size(), 0);
    // A path as long as "/dev/pts/17" may not fit beside the baud text in the
    // window's font: then the label is shortened and the tooltip holds it.
    auto* label1 = child<QLabel>("Label1");
    const QString shown = label1->toolTip().isEmpty() ? label1->text() : label1->toolTip();
    EXPECT_EQ(shown, QString::fromStdString(pty.slavePath())) << label1->text().toStdString();
    EXPECT_TRUE(form->port().isOpen());
}

TEST_F(StationLine, ALongDevicePathIsShortenedToItsRoomAndWholeInTheTooltip) {
    // The process id keeps the link name unique; the link is removed once the window has opened
    // the port through it.
    const std::string path =
        "/tmp/stationprobe-test-adapter-by-id-usb-serial-port-" + std::to_string(::getpid());
    ASSERT_EQ(::symlink(pty.slavePath().c_str(), path.c_str()), 0);
    create(ansi(path), std::nullopt);
    ::unlink(path.c_str());
    EXPECT_TRUE(form->port().isOpen());
    auto* label1 = child<QLabel>("Label1");
    EXPECT_NE(label1->text(), QString::fromStdString(path));
    EXPECT_TRUE(label1->text().contains(QChar(0x2026))) << label1->text().toStdString();
    EXPECT_EQ(label1->toolTip(), QString::fromStdString(path));
    EXPECT_LT(label1->geometry().right(), child<QLabel>("Label2")->x()) << "over the baud text";
}

TEST_F(StationLine, TheRequestLogShowsItsNewestLine) {
    create("COM1", std::nullopt); // the station stays silent
    click("Button1");
    auto* memo2 = child<QPlainTextEdit>("Memo2");
    // With a silent station, one click leaves 90 request lines in the log, and the last of them
    // must lie inside the viewport.
    ASSERT_EQ(memo2->blockCount(), 90);
    EXPECT_EQ(memo2->document()->lastBlock().text(), "aa-1-a0-0-0-4b");
    const QRect line = memo2->cursorRect(QTextCursor(memo2->document()->lastBlock()));
    EXPECT_TRUE(memo2->viewport()->rect().contains(line)) << "the logged request is out of view";
}

TEST_F(StationLine, BaudTextWithoutNumberIsRefusedByTheLine) {
    create("COM1", ansi("fast"));
    // The rejected rate raises one message box, while the port label still shows COM1.
    EXPECT_EQ(boxes.texts(), QStringList{q("串口参数设置失败！！！")});
    EXPECT_EQ(text("Label1"), "COM1");
}

TEST_F(StationLine, ReadsAndWritesAParameterOfAVirtualStation) {
    station.start();
    create("COM1", ansi("9600abc"));
    click("Button1");
    EXPECT_EQ(lastRequest(), (Bytes{0xAA, 0x01, 0xA0, 0x00, 0x00, 0x4B}));
    // These are the timeouts at 9600, the leading number of "9600abc": 300 ms between bytes and
    // 400 ms in total.
    EXPECT_EQ(form->port().timeouts().readInterval, 300u);
    EXPECT_EQ(form->port().timeouts().readTotalConstant, 400u);
    EXPECT_EQ(form->exchange().lastVerdict(), Verdict::Good);
    EXPECT_EQ(memo("Memo1").size(), 36);
    EXPECT_EQ(memo("Memo1").last(), "76");
    EXPECT_EQ(memo("Memo3").first(), "data[0]=-32767");
    EXPECT_EQ(memo("Memo3").size(), 16);

    // Write mode at address 5 with value -5. The station stores the value and answers with it, and
    // the correct and send counts both reach 2.
    tick("CheckBox3", true);
    child<QLineEdit>("Edit2")->setText("5");
    child<QLineEdit>("Edit3")->setText("-5");
    click("Button1");
    EXPECT_EQ(lastRequest(), (Bytes{0xAA, 0x01, 0x25, 0xFF, 0xFB, 0xCA}));
    EXPECT_EQ(station.parameter(5), -5);
    EXPECT_EQ(memo("Memo3"), QStringList{"data[0]=-5"});
    EXPECT_EQ(text("Edit4"), "2");
    EXPECT_EQ(text("Edit6"), "2");
    EXPECT_EQ(boxes.size(), 0);
}

TEST_F(StationLine, ReadOfASilentStationEndsAfterTheTotalTimeoutOfItsRate) {
    struct Case {
        const char* baud;
        int totalMs;
    };
    const Case cases[] = {
        {"1200", 1600}, {"2400", 1000}, {"4800", 800}, {"9600", 400}, {"19200", 400}};
    for (const Case& c : cases) {
        // Each case opens its own port without the window. Any error text it reports fails the
        // test, and pauses are skipped.
        StationPort port([](const platform::AnsiString& text) { ADD_FAILURE() << text; });
        port.setPause([](std::uint32_t) {});
        ASSERT_TRUE(port.open("COM1", c.baud));
        ASSERT_TRUE(port.send(StationRequest::read(1).bytes()));
        std::uint8_t buffer[256];
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(port.read(buffer, sizeof buffer), 0u);
        const qint64 took = t.elapsed();
        // The read may end at most 50 ms early; up to two seconds late is allowed.
        EXPECT_GE(took, c.totalMs - 50) << c.baud;
        EXPECT_LT(took, c.totalMs + 2000) << c.baud;
        port.close();
        pty.discardInput();
    }
}

TEST_F(StationLine, ExchangeWaitsHalfASecondBeforeItSends) {
    station.start();
    create("COM1", std::nullopt, true);
    QElapsedTimer t;
    t.start();
    click("Button1");
    EXPECT_GE(t.elapsed(), 500);
    EXPECT_EQ(form->exchange().lastVerdict(), Verdict::Good);
}

TEST_F(StationLine, LateBytesHeadTheNextAnswer) {
    // At 2400 baud a read ends 1000 ms after it began; this answer comes well
    // after that.
    VirtualStation::Faults late;
    late.delayMs = 1800;
    station.injectNext(late);
    station.start();
    create("COM1", ansi("2400"));
    // With retries off, the first silence is counted at once.
    tick("CheckBox1", false);
    click("Button1");
    EXPECT_EQ(form->exchange().lastVerdict(), Verdict::NoAnswer);
    EXPECT_EQ(text("Edit7"), q("无应答"));
    // The station sends the late answer only after the read has given up, so the test waits until
    // it has gone out.
    ASSERT_TRUE(station.waitUntilSent(5000));
    testgui::spin(100); // the late answer now waits in the queue

    click("Button1");
    EXPECT_EQ(form->exchange().lastVerdict(), Verdict::WrongChecksum);
    const QStringList bytes = memo("Memo1");
    // The second read gets the 36 late bytes followed by the 36 of the new answer, so byte 35 is
    // the old last byte and byte 36 the new first. The joined answer fails its checksum, and the
    // error count reaches 2.
    ASSERT_EQ(bytes.size(), 72);
    EXPECT_EQ(bytes[35], "76");
    EXPECT_EQ(bytes[36], "ac");
    EXPECT_EQ(text("Edit7"), q("数据欠缺"));
    EXPECT_EQ(text("Edit5"), "2");
}

} // namespace
