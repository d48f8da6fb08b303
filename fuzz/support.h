#pragma once
// What the fuzz entry points share: a check that stops the run where the
// fuzzer sees it, a reader that takes an input apart, and the application
// the readers built on Qt's text classes and widgets need.

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A failed check aborts: libFuzzer keeps the input, the replay test fails.
#define FUZZ_CHECK(condition) ((condition) ? void(0) : ::fuzz::fail(#condition, __FILE__, __LINE__))

namespace fuzz {

[[noreturn]] void fail(const char* condition, const char* file, int line);

// A QApplication on the offscreen platform, made at the first call and kept.
void ensureApplication();

// A path for a file named `name` in a folder of this run's own, removed at
// its end.
QString scratchPath(const QString& name);

// Received bytes as the console shows them: each as itself or, in
// hexadecimal, as two upper-case digits and a blank.
std::string receivedText(std::string_view bytes, bool hex);

// Takes an input apart from its front; past its end every read gives 0 or
// nothing, so any input drives a whole run.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_text(reinterpret_cast<const char*>(data), size) {}

    bool empty() const { return m_text.empty(); }
    std::size_t size() const { return m_text.size(); }

    std::uint8_t byte() {
        if (m_text.empty())
            return 0;
        const auto b = static_cast<std::uint8_t>(m_text.front());
        m_text.remove_prefix(1);
        return b;
    }
    std::uint16_t word() {
        const std::uint16_t high = byte();
        return static_cast<std::uint16_t>(high << 8 | byte());
    }
    std::string take(std::size_t n) {
        n = std::min(n, m_text.size());
        std::string out(m_text.substr(0, n));
        m_text.remove_prefix(n);
        return out;
    }
    // A piece of the length the next byte gives.
    std::string piece() { return take(byte()); }
    std::string rest() { return take(m_text.size()); }

private:
    std::string_view m_text;
};

} // namespace fuzz
