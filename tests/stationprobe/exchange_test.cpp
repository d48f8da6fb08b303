/*
 * Drives StationExchange against a scripted peer and a fake window, one run() per queued answer,
 * and checks what each run sends, shows and counts. The fixture seeds the station, address and
 * value edits and records each requested pause instead of sleeping, so retry timing is checked
 * without waiting. The cases cover request encoding, good and bad answers, the retry rules for
 * each failure cause, failed sends, counters reset during a read, the order of port steps and a
 * nested run.
 */
#include "fakeview.h"
#include "scriptedpeer.h"

#include "text/ansi.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace stationprobe;
using namespace stationprobe::testing;
using platform::ansi;
using platform::AnsiString;
using Lines = std::vector<AnsiString>;
using Bytes = std::vector<std::uint8_t>;

namespace {

const Bytes kExampleAnswer{0xAC, 0x01, 0x20, 0xFF, 0xFF, 0xFF, 0xFF, 0x21, 0x2E, 0xFF, 0xFF, 0xFF,
                           0xFF, 0xB2, 0xCF, 0x11, 0x89, 0x00, 0xAF, 0xA7, 0x10, 0xA7, 0x10, 0xCA,
                           0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xA7, 0xA7, 0x10, 0x00, 0x76};
// The shortest good answer: its third byte is zero, so there are no values, and its last byte is
// the byte sum of the rest, 0xAC+0x01+0x00 = 0xAD.
const Bytes kGoodShort{0xAC, 0x01, 0x00, 0xAD};
const Bytes kWrongFirst{0xAB, 0x01, 0x00, 0xAC};
// The first byte is right, but the last byte is 0x00 where the sum is 0xAC+0x01+0x02+0x00+0x05 =
// 0xB4, the sum Edit8 then shows.
const Bytes kWrongSum{0xAC, 0x01, 0x02, 0x00, 0x05, 0x00};

class StationExchanges : public ::testing::Test {
protected:
    // Edit1, Edit2 and Edit3 start as station 1, address 0 and value 0, so every run has inputs.
    // The pause hook only records its milliseconds, so retries take no time and their lengths can
    // be compared.
    StationExchanges() : exchange(state, view, peer) {
        view.texts[Control::Edit1] = "1";
        view.texts[Control::Edit2] = "0";
        view.texts[Control::Edit3] = "0";
        exchange.setPause([this](std::uint32_t ms) { pauses.push_back(ms); });
    }

    // One exchange answered by `answer` (empty: silence).
    void exchangeWith(const Bytes& answer) {
        peer.answers.push_back(answer);
        // run() returns false when it does not start, as when one is already running. An ASSERT
        // here returns from this helper only.
        ASSERT_TRUE(exchange.run());
    }
    Lines& lines(Control memo) { return view.lines[memo]; }
    AnsiString& text(Control edit) { return view.texts[edit]; }
    // The order is correct, error and send counts, and every counter comparison below uses it.
    std::vector<std::int32_t> counters() const {
        return {state.CorrectCount, state.ErrorCount, state.SendCount};
    }

    ExchangeState state;
    FakeView view;
    ScriptedPeer peer;
    StationExchange exchange;
    std::vector<std::uint32_t> pauses;
};

TEST_F(StationExchanges, RequestBytesAndLogLineFollowTheInputs) {
    struct Case {
        bool write;
        const char *station, *address, *value;
        std::array<std::uint8_t, 6> wire;
        const char* log;
    };
    // The last wire byte is the low byte of the sum of the first five bytes: 0xAA+0x01+0xA0 =
    // 0x14B gives 0x4B. Values go out high byte first (300 = 0x012C, -5 = 0xFFFB). The station
    // byte keeps only the low 8 bits, while the log prints the whole number in hex, so 300 logs as
    // 12c and -1 as ffffffff.
    const Case cases[] = {
        {false, "1", "", "", {0xAA, 0x01, 0xA0, 0x00, 0x00, 0x4B}, "aa-1-a0-0-0-4b"},
        {true, "1", "5", "300", {0xAA, 0x01, 0x25, 0x01, 0x2C, 0xFD}, "aa-1-25-1-2c-fd"},
        {true, "1", "5", "-5", {0xAA, 0x01, 0x25, 0xFF, 0xFB, 0xCA}, "aa-1-25-ff-fb-ca"},
        {false, "300", "", "", {0xAA, 0x2C, 0xA0, 0x00, 0x00, 0x76}, "aa-12c-a0-0-0-76"},
        {false, "-1", "", "", {0xAA, 0xFF, 0xA0, 0x00, 0x00, 0x49}, "aa-ffffffff-a0-0-0-49"},
        // Write mode with no address is command 0x20; 70000 goes out as its low 16 bits.
        {true, " 2x", "", "70000", {0xAA, 0x02, 0x20, 0x11, 0x70, 0x4D}, "aa-2-20-11-70-4d"},
    };
    for (const Case& c : cases) {
        view.checked[Control::CheckBox3] = c.write;
        text(Control::Edit1) = c.station;
        text(Control::Edit2) = c.address;
        text(Control::Edit3) = c.value;
        peer.sent.clear();
        lines(Control::Memo2).clear();
        exchangeWith({});
        ASSERT_EQ(peer.sent.size(), 1u);
        EXPECT_EQ(peer.sent[0], c.wire) << c.log;
        EXPECT_EQ(lines(Control::Memo2), Lines{c.log});
    }
}

TEST_F(StationExchanges, GoodAnswersShowBytesAndValuesAndLeaveTheErrorFields) {
    text(Control::Edit7) = "old reason";
    text(Control::Edit8) = "old sum";
    lines(Control::Memo4) = {"old"};
    lines(Control::Memo2) = {"earlier request"};

    exchangeWith(kExampleAnswer);
    EXPECT_EQ(exchange.lastVerdict(), Verdict::Good);
    // Memo1 gets one lowercase hex line per received byte, without leading zeros, so 0x01 shows as
    // 1.
    ASSERT_EQ(lines(Control::Memo1).size(), 36u);
    EXPECT_EQ(lines(Control::Memo1)[0], "ac");
    EXPECT_EQ(lines(Control::Memo1)[1], "1");
    EXPECT_EQ(lines(Control::Memo1)[2], "20");
    EXPECT_EQ(lines(Control::Memo1)[35], "76");
    ASSERT_EQ(lines(Control::Memo3).size(), 16u);
    EXPECT_EQ(lines(Control::Memo3).front(), "data[0]=-32767");
    EXPECT_EQ(lines(Control::Memo3).back(), "data[15]=4096");
    EXPECT_TRUE(lines(Control::Memo2).empty());
    EXPECT_EQ(lines(Control::Memo4), Lines{"old"});
    EXPECT_EQ(text(Control::Edit7), "old reason");
    EXPECT_EQ(text(Control::Edit8), "old sum");
    EXPECT_EQ(text(Control::Edit4), "1");
    EXPECT_EQ(text(Control::Edit5), "0");
    EXPECT_EQ(text(Control::Edit6), "1");

    exchangeWith(kGoodShort);
    EXPECT_EQ(exchange.lastVerdict(), Verdict::Good);
    EXPECT_TRUE(lines(Control::Memo3).empty());
    // Values are sign and magnitude, high byte first: 0x80 0x00 is minus zero and prints as 0.
    exchangeWith({0xAC, 0x01, 0x02, 0x80, 0x00, 0x2F});
    EXPECT_EQ(lines(Control::Memo3), Lines{"data[0]=0"});
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{3, 0, 3}));
    EXPECT_EQ(view.enabled[Control::Button1], true);
}

TEST_F(StationExchanges, BadAnswersShowReasonSumAndValues) {
    struct Case {
        Bytes answer;
        Verdict verdict;
        const char* reason;
        const char* edit8;
        Lines values;
    };
    // Edit8 shows the computed byte sum when the checksum fails, and the received first byte when
    // that byte is wrong. With a third byte of 0x04, two values are read: 0xB2 followed by a
    // missing byte, read as 0, gives 0xB200, which has the sign set and a magnitude of 12800.
    const Case cases[] = {
        {kWrongSum, Verdict::WrongChecksum, "校验字错", "校验和=b4", {"data[0]=5"}},
        {{0xAC, 0x01, 0x04, 0x00, 0x05, 0xB2},
         Verdict::WrongChecksum,
         "数据欠缺",
         "校验和=b6",
         {"data[0]=5", "data[1]=-12800"}},
        {{0xAC}, Verdict::WrongChecksum, "数据欠缺", "校验和=0", {}},
        {kWrongFirst, Verdict::WrongFirstByte, "first!=AC", "ab", {}},
        // Value lines come from the third byte even after a wrong first byte.
        {{0x00, 0x00, 0x02, 0x80, 0x07}, Verdict::WrongFirstByte, "first!=AC", "0", {"data[0]=-7"}},
    };
    // With retries off, every bad answer is counted at once, so all five reach the error count.
    view.checked[Control::CheckBox1] = false;
    for (const Case& c : cases) {
        lines(Control::Memo3) = {"earlier values"};
        lines(Control::Memo5) = {"earlier bad values"};
        exchangeWith(c.answer);
        EXPECT_EQ(exchange.lastVerdict(), c.verdict) << c.reason;
        Lines bytes;
        for (std::uint8_t b : c.answer) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%x", b);
            bytes.push_back(hex);
        }
        EXPECT_EQ(lines(Control::Memo1), bytes);
        EXPECT_EQ(lines(Control::Memo4), bytes);
        EXPECT_TRUE(lines(Control::Memo2).empty());
        EXPECT_TRUE(lines(Control::Memo3).empty());
        EXPECT_EQ(lines(Control::Memo5), c.values);
        EXPECT_EQ(text(Control::Edit7), ansi(c.reason));
        EXPECT_EQ(text(Control::Edit8), ansi(c.edit8));
    }
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 5, 5}));
}

TEST_F(StationExchanges, FullSizeAnswerIsShownWhole) {
    // The third byte is 0xFF, so 255 data bytes give 127 values; the last byte is the byte sum of
    // the other 255.
    Bytes answer(256, 0x01);
    answer[0] = 0xAC;
    answer[2] = 0xFF;
    answer[255] = ByteSum(std::span(answer).first(255));
    exchangeWith(answer);
    EXPECT_EQ(exchange.lastVerdict(), Verdict::Good);
    EXPECT_EQ(lines(Control::Memo1).size(), 256u);
    ASSERT_EQ(lines(Control::Memo3).size(), 127u);
    // The last value pairs the checksum byte (a8) with position 256, read as 0.
    EXPECT_EQ(lines(Control::Memo3)[126], "data[126]=-10240");
}

TEST_F(StationExchanges, SilentStationPassesSevenTimesThenCountsTheEighth) {
    text(Control::Edit7) = "";
    for (int i = 1; i <= 7; ++i) {
        exchangeWith({});
        EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 0, 0})) << i;
        EXPECT_EQ(text(Control::Edit6), "0") << i;
        EXPECT_EQ(text(Control::Edit7), "") << i;
    }
    exchangeWith({});
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 1, 1}));
    EXPECT_EQ(text(Control::Edit5), "1");
    EXPECT_EQ(text(Control::Edit7), ansi("无应答"));
    // The ninth silence starts a new series, with a 100 ms pause and NoAnswerRetries back at 1.
    exchangeWith({});
    // Growing pauses for the seven silent retries, none for the counted
    // eighth, and the ninth starts over.
    EXPECT_EQ(pauses, (std::vector<std::uint32_t>{100, 200, 300, 400, 500, 600, 700, 100}));
    EXPECT_EQ(state.NoAnswerRetries, 1);
    // The request log grows while nothing comes back.
    EXPECT_EQ(lines(Control::Memo2).size(), 9u);
}

TEST_F(StationExchanges, RetryCountersOfEachCauseAreIndependent) {
    // The causes alternate. Each has its own counter, so seven of each stay retries even though
    // fourteen failures come in a row.
    for (int i = 0; i < 14; ++i)
        exchangeWith(i % 2 ? kWrongSum : kWrongFirst);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(pauses.size(), 14u);
    exchangeWith(kWrongFirst);
    exchangeWith(kWrongSum);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 2, 2}));

    exchangeWith({});
    exchangeWith(kWrongFirst);
    EXPECT_EQ(state.NoAnswerRetries, 1);
    EXPECT_EQ(state.HeaderRetries, 1);
    exchangeWith(kGoodShort);
    EXPECT_EQ(state.NoAnswerRetries, 0);
    EXPECT_EQ(state.HeaderRetries, 0);
    EXPECT_EQ(state.ChecksumRetries, 0);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{1, 2, 3}));
}

TEST_F(StationExchanges, RetryModeOffCountsEveryFailureAtOnce) {
    view.checked[Control::CheckBox1] = false;
    exchangeWith({});
    EXPECT_EQ(text(Control::Edit7), ansi("无应答"));
    exchangeWith(kWrongFirst);
    exchangeWith(kWrongSum);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 3, 3}));
    EXPECT_TRUE(pauses.empty());
    EXPECT_EQ(state.NoAnswerRetries + state.HeaderRetries + state.ChecksumRetries, 0);
}

TEST_F(StationExchanges, DeadPortNeverShowsNegativeSends) {
    peer.sendWorks = false;
    // Sixteen silent runs make two series of seven retries, each closed by a counted failure. That
    // gives two errors and fourteen pauses, while SendCount stays 0.
    for (int i = 1; i <= 16; ++i) {
        exchangeWith({});
        EXPECT_EQ(state.SendCount, 0) << i;
        EXPECT_EQ(text(Control::Edit6), "0") << i;
    }
    EXPECT_EQ(state.ErrorCount, 2);
    EXPECT_EQ(pauses.size(), 14u);
}

TEST_F(StationExchanges, SilentRetryTakesBackOnlyItsOwnSend) {
    // A silent retry takes back the send it made. When the next send fails there is nothing to
    // take back, so SendCount stays 0 rather than going negative.
    exchangeWith({});
    peer.sendWorks = false;
    exchangeWith({});
    EXPECT_EQ(state.SendCount, 0);
    peer.sendWorks = true;
    exchangeWith(kGoodShort);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{1, 0, 1}));
}

TEST_F(StationExchanges, CountersZeroedDuringTheReadKeepTheSilentRetryAtZeroSends) {
    // What clicking clear data does while the read's warning box is open.
    peer.duringRead = [&] { state.resetCounters(); };
    exchangeWith({});
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{0, 0, 0}));
    EXPECT_EQ(text(Control::Edit6), "0");
    // The reset between send and read does not stop this silence from counting as the first retry
    // of its series.
    EXPECT_EQ(state.NoAnswerRetries, 1);
    peer.duringRead = nullptr;
    exchangeWith(kGoodShort);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{1, 0, 1}));
}

TEST_F(StationExchanges, PortStepsRunInOrderAndTheButtonComesBack) {
    std::vector<bool> buttonDuringSend;
    peer.duringSend = [&] { buttonDuringSend.push_back(view.enabled[Control::Button1]); };
    exchangeWith(kGoodShort);
    EXPECT_EQ(peer.errorClears, 2);
    EXPECT_EQ(buttonDuringSend, std::vector<bool>{false});
    EXPECT_TRUE(view.enabled[Control::Button1]);
}

TEST_F(StationExchanges, ExchangeStartedWhileOneRunsDoesNothing) {
    bool nested = true;
    peer.duringSend = [&] {
        // The inner run returns at once and sends nothing. The outer run is still marked as
        // running until it ends.
        nested = exchange.run();
        EXPECT_TRUE(exchange.running());
    };
    exchangeWith(kGoodShort);
    EXPECT_FALSE(nested);
    EXPECT_FALSE(exchange.running());
    EXPECT_EQ(peer.sent.size(), 1u);
    EXPECT_EQ(counters(), (std::vector<std::int32_t>{1, 0, 1}));
}

} // namespace
