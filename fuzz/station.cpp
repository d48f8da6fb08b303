// The station tester's answer parser on any answers: the exchange runs with
// typed station, address and value texts and a port whose reads deliver the
// input's answers one by one, and its verdict, byte lines and values are
// what the answer's bytes say.

#include "support.h"

#include "stationprobe/exchange.h"
#include "stationprobe/readtimeouts.h"
#include "stationprobe/station.h"
#include "text/numbers.h"

#include <cstdio>
#include <map>
#include <vector>

namespace {

using namespace stationprobe;
using platform::AnsiString;

// Stands in for the dialog: `texts` holds what each edit shows and what the exchange writes back,
// and `lines` holds each memo's lines in order. Only CheckBox1 (retry) and CheckBox3 (write) can
// read as checked; any other box reads unchecked.
struct View : ExchangeView {
    std::map<Control, AnsiString> texts;
    std::map<Control, std::vector<AnsiString>> lines;
    bool retry = false;
    bool write = false;

    // An edit that was never given a text reads as empty.
    AnsiString text(Control edit) const override {
        const auto it = texts.find(edit);
        return it == texts.end() ? AnsiString() : it->second;
    }
    bool isChecked(Control box) const override {
        return box == Control::CheckBox1 ? retry : box == Control::CheckBox3 && write;
    }
    void setEnabled(Control, bool) override {}
    void setText(Control edit, const AnsiString& text) override { texts[edit] = text; }
    void clear(Control memo) override { lines[memo].clear(); }
    void addLine(Control memo, const AnsiString& line) override { lines[memo].push_back(line); }
};

// Every read hands over the same whole answer again, cut to `max`, so a 300-byte answer read with
// a max of 256 gives 256 bytes. `sent` keeps only the last request.
struct Port : StationPortSteps {
    std::string answer;
    std::array<std::uint8_t, 6> sent{};

    void clearError() override {}
    bool send(const std::array<std::uint8_t, 6>& request) override {
        sent = request;
        return true;
    }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t max) override {
        const auto n = static_cast<std::uint32_t>(std::min<std::size_t>(answer.size(), max));
        std::copy(answer.begin(), answer.begin() + n, buffer);
        return n;
    }
};

// Lower-case digits with no leading zero, the form Memo1's byte lines are compared in: 10 gives
// "a" and 0xAC gives "ac".
std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    View view;
    Port port;
    ExchangeState state;
    StationExchange exchange(state, view, port);
    // A pause that returns at once, so a run does not wait.
    exchange.setPause([](std::uint32_t) {});
    const std::uint8_t flags = input.byte();
    view.retry = flags & 1;
    view.write = flags & 2;
    view.texts[Control::Edit1] = input.piece();
    view.texts[Control::Edit2] = input.piece();
    view.texts[Control::Edit3] = input.piece();

    // The timeouts come from the number at the front of Edit1's text.
    const ReadTimeouts timeouts =
        readTimeoutsForBaud(platform::leadingNumber(view.texts[Control::Edit1]));
    FUZZ_CHECK(timeouts.interval > 0 && timeouts.interval <= timeouts.total &&
               timeouts.total <= 16000);

    while (!input.empty()) {
        // Past 255 bytes, a second byte adds to the length: reads stop at
        // the answer buffer's size.
        std::size_t length = input.byte();
        // The second byte counts only after a first byte of 255, so a length runs from 0 to 510.
        if (length == 255)
            length += input.byte();
        port.answer = input.take(length);
        FUZZ_CHECK(exchange.run());
        const auto& sent = port.sent;
        FUZZ_CHECK(sent[0] == StationRequest::kStart);
        // The request's sixth byte is the sum of its first five, modulo 256.
        FUZZ_CHECK(sent[5] ==
                   static_cast<std::uint8_t>(sent[0] + sent[1] + sent[2] + sent[3] + sent[4]));

        // The exchange judges only the first kMaxSize bytes of an answer.
        const std::string a = port.answer.substr(0, StationAnswer::kMaxSize);
        const auto at = [&](std::size_t i) -> unsigned {
            return i < a.size() ? static_cast<std::uint8_t>(a[i]) : 0;
        };
        // The checksum is the low byte of the sum of every byte but the last. For the answer AC 01
        // AD the sum is 0xAD, which matches. The verdict checks for no answer first, then the
        // first byte, then the checksum.
        unsigned sum = 0;
        for (std::size_t i = 0; i + 1 < a.size(); ++i)
            sum += at(i);
        const Verdict expected = a.empty()                          ? Verdict::NoAnswer
                                 : at(0) != 0xAC                    ? Verdict::WrongFirstByte
                                 : (sum & 0xFF) != at(a.size() - 1) ? Verdict::WrongChecksum
                                                                    : Verdict::Good;
        FUZZ_CHECK(exchange.lastVerdict() == expected);
        if (a.empty())
            continue;
        const std::vector<AnsiString>& bytes = view.lines[Control::Memo1];
        FUZZ_CHECK(bytes.size() == a.size());
        for (std::size_t i = 0; i < a.size(); ++i)
            FUZZ_CHECK(bytes[i] == hex(at(i)));
        if (expected != Verdict::Good)
            continue;
        const std::vector<AnsiString>& values = view.lines[Control::Memo3];
        // At(2) counts bytes, so there are at(2)/2 values. Each value is a sign-magnitude pair
        // taken from bytes 3+2k and 4+2k: 0x80 0x05 gives -5. Past the answer's end, at() reads 0.
        FUZZ_CHECK(values.size() == at(2) / 2);
        for (std::size_t k = 0; k < values.size(); ++k) {
            const unsigned high = at(3 + 2 * k);
            const int magnitude = static_cast<int>((high & 0x7F) << 8 | at(4 + 2 * k));
            const int value = high & 0x80 ? -magnitude : magnitude;
            FUZZ_CHECK(values[k] == "data[" + std::to_string(k) + "]=" + std::to_string(value));
        }
    }
    return 0;
}
