// The RTU tester on any typed command and any replies: the request frame
// the command text gives, and each reply as the dialog takes it: its copy,
// its hexadecimal text, the test against the request and the register
// values of a function-3 reply at the chosen size, sign and decimals.

#include "support.h"

#include "portlook/crc16.h"
#include "portlook/hextext.h"
#include "rtucheck/registerreply.h"
#include "rtucheck/requestframe.h"
#include "text/numbers.h"

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace rtucheck;

void checkValueText(std::uint32_t raw, std::uint16_t size, bool isSigned, std::uint32_t decimals) {
    const platform::AnsiString text = registerValueText(raw, size, isSigned, decimals);
    double value = raw;
    if (isSigned && raw >= (std::uint64_t{1} << (8 * size - 1)))
        value -= static_cast<double>(std::uint64_t{1} << (8 * size));
    value /= std::pow(10.0, decimals);
    char* end = nullptr;
    const double shown = std::strtod(text.c_str(), &end);
    FUZZ_CHECK(end == text.c_str() + text.size() && text.size() >= 6);
    FUZZ_CHECK(std::fabs(shown - value) <= 0.0005 + 1e-12 * std::fabs(value));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input input(data, size);
    const std::uint8_t options = input.byte();
    const std::uint16_t registerSize = options & 1 ? 4 : 2;
    const bool isSigned = options & 2;
    const std::uint32_t decimals = input.byte() % 101;
    const std::string command = input.piece();

    TxFrame frame{};
    const BuiltFrame built = buildFrame(command, frame);
    FUZZ_CHECK(built.length == std::min<std::size_t>(command.size() / 2, kMaxCommandBytes));
    // The CRC behind the command, low byte first: the frame's CRC is then 0.
    FUZZ_CHECK(portlook::crc16Modbus(std::span(frame.data(), built.length + 2u)) == 0);
    FUZZ_CHECK(built.crcText == platform::hexBytes(frame.data() + built.length, 2));
    for (std::size_t pos = 0; pos + 2 <= command.size(); pos += 2) {
        std::uint32_t value = 0;
        readHexPair(std::string_view(command).substr(pos, 2), value);
    }

    RxFrame copy{};
    while (!input.empty()) {
        const std::string reply = input.take(std::min<std::size_t>(input.byte(), kRxFrameSize));
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(reply.data());
        const auto n = static_cast<std::uint32_t>(reply.size());
        const RxFrame before = copy;
        storeReply(copy, bytes, n);
        for (std::size_t i = 0; i < copy.size(); ++i)
            FUZZ_CHECK(copy[i] == (i < n ? bytes[i] : i == n ? 0 : before[i]));
        const platform::AnsiString text = platform::hexBytes(bytes, n);
        FUZZ_CHECK(text.size() == 2 * n);
        const auto back = portlook::hexPairsToBytes(text);
        FUZZ_CHECK(back && std::equal(back->begin(), back->end(), bytes, bytes + n));
        if (n == 0 || !replyMatches(copy, frame) || copy[1] != 3)
            continue;
        const int count = registerValueCount(copy[2], registerSize);
        FUZZ_CHECK(count >= 0 && count <= kValueFields && count * registerSize <= copy[2]);
        for (int k = 0; k < count; ++k) {
            checkValueText(registerValue(copy, k, registerSize), registerSize, isSigned, decimals);
        }
    }
    return 0;
}
