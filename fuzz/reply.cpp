// portlook's reply accumulator and register-reply decoding on any received
// bytes: events shown raw or in hexadecimal gather as the receive handler
// gathers them for a request of N registers; whenever the bytes fill whole
// replies the cleaned text is decoded register by register, as the decoded
// view shows them, until a value is not hexadecimal.

#include "support.h"

#include "portlook/replyaccumulator.h"

#include <string>

namespace {

bool isCleaned(char c) {
    return c == ' ' || c == '\n' || c == '\r';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const bool hex = !(input.byte() & 1);
    // A request's register count is typed; most are small.
    const std::uint16_t registers = input.byte() == 0xFF ? input.word() : input.byte();

    portlook::ReplyAccumulator reply;
    std::string since; // the text of the events since the last decode
    std::int64_t bytes = 0;
    while (!input.empty()) {
        const std::string event = input.piece();
        const std::string text = fuzz::receivedText(event, hex);
        reply.add(text, static_cast<std::int32_t>(event.size()));
        since += text;
        bytes += static_cast<std::int64_t>(event.size());
        FUZZ_CHECK(reply.FrameByteCount() == bytes);
        FUZZ_CHECK(reply.RxFrameText() == since);
        FUZZ_CHECK(reply.textSize() == since.size());
        if (!reply.complete(registers)) {
            FUZZ_CHECK(bytes % portlook::replyLength(registers) != 0);
            continue;
        }
        FUZZ_CHECK(bytes % portlook::replyLength(registers) == 0);

        const std::string cleaned = reply.clean();
        std::size_t begin = 0;
        std::size_t end = since.size();
        while (begin < end && static_cast<unsigned char>(since[begin]) <= ' ')
            ++begin;
        while (end > begin && static_cast<unsigned char>(since[end - 1]) <= ' ')
            --end;
        std::string expected;
        for (std::size_t i = begin; i < end; ++i)
            if (!isCleaned(since[i]))
                expected.push_back(since[i]);
        FUZZ_CHECK(cleaned == expected);
        FUZZ_CHECK(reply.RxFrameText() == cleaned);
        // A value that is not hexadecimal ends the decode there; the
        // cleaned text and the byte count stay for the next attempt.
        bool decoded = true;
        for (std::uint32_t i = 1; i <= registers; ++i) {
            const auto value = portlook::registerValue(cleaned, i);
            const std::size_t first = 4 * std::size_t{i} + 2;
            if (!value) {
                FUZZ_CHECK(cleaned.size() < first + 4 ||
                           cleaned.substr(first, 4).find_first_not_of("0123456789abcdefABCDEF") !=
                               std::string::npos);
                decoded = false;
                break;
            }
            FUZZ_CHECK(*value == std::stoul(cleaned.substr(first, 4), nullptr, 16));
        }
        if (!decoded) {
            since = cleaned;
            continue;
        }
        reply.reset();
        since.clear();
        bytes = 0;
        FUZZ_CHECK(reply.FrameByteCount() == 0 && reply.RxFrameText().empty());
    }
    return 0;
}
