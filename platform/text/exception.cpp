#include "text/exception.h"

namespace platform {

AnsiString errorBoxText(const AnsiString& message) {
    if (message.empty())
        return message;
    // Walk the characters: the last byte may be the trail of a double-byte one.
    std::size_t last = 0;
    for (std::size_t pos = 0; pos < message.size(); pos += charSizeAt(message, pos))
        last = pos;
    const bool doubleByte = message.size() - last == 2;
    const auto c = static_cast<unsigned char>(message[last]);
    const bool letterOrDigit =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    return doubleByte || letterOrDigit ? message + '.' : message;
}

} // namespace platform
