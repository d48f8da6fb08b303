#pragma once
// The advances of a font's characters, each measured once: a font's metrics
// are looked up through the font database, and row breaks foretold from the
// advances ask for every character of a text.

#include <QFont>
#include <QFontMetricsF>

#include <array>
#include <unordered_map>

namespace platform {

class Advances {
public:
    explicit Advances(const QFont& font) : m_font(font), m_metrics(font) {
        for (char16_t c = 0; c < m_ascii.size(); ++c)
            m_ascii[c] = m_metrics.horizontalAdvance(QChar(c));
    }

    const QFont& font() const { return m_font; }
    double of(char16_t c) const {
        if (c < m_ascii.size())
            return m_ascii[c];
        auto [it, added] = m_others.try_emplace(c, 0.0);
        if (added)
            it->second = m_metrics.horizontalAdvance(QChar(c));
        return it->second;
    }

private:
    QFont m_font;
    QFontMetricsF m_metrics;
    std::array<double, 128> m_ascii{};
    mutable std::unordered_map<char16_t, double> m_others;
};

} // namespace platform
