#pragma once
// Framework errors. Messages are ANSI bytes, as the framework kept them.

#include "text/ansi.h"

#include <stdexcept>

namespace platform {

class Exception : public std::exception {
public:
    explicit Exception(AnsiString message) : m_message(std::move(message)) {}
    const AnsiString& message() const { return m_message; }
    const char* what() const noexcept override { return m_message.c_str(); }

private:
    AnsiString m_message;
};

// A text that is not a number ("'%s' 不是一个有效的整形值").
class ConvertError : public Exception {
public:
    using Exception::Exception;
};

// The default error box's text: a full stop is appended when the message
// ends in a letter, a digit or a Chinese (double-byte) character.
AnsiString errorBoxText(const AnsiString& message);

} // namespace platform
