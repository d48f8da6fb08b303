/*
 * Maps a typed baud rate to read time-outs with a step table. Rates of 0 or below fall back to the
 * 1200 row. Rates between 1 and 1199 stretch that row, and a cap keeps every read finite.
 */
#include "stationprobe/readtimeouts.h"

#include <algorithm>

namespace stationprobe {

namespace {
constexpr ReadTimeouts k1200{1200, 1600};
constexpr std::uint32_t kLongestStretch = 16000;
} // namespace

ReadTimeouts readTimeoutsForBaud(std::int32_t baud) {
    if (baud >= 9600)
        return {300, 400};
    if (baud >= 4800)
        return {600, 800};
    if (baud >= 2400)
        return {800, 1000};
    if (baud >= 1200 || baud <= 0)
        return k1200;
    // Worked example: 300 baud gives 1200*1200/300 = 4800 and 1600*1200/300 = 6400 ms. At 50 baud
    // both would pass 16000 and are cut to it. Here baud is 1..1199, so the division is never by
    // zero.
    const auto stretch = [baud](std::uint32_t ms) {
        return std::min<std::uint32_t>(ms * 1200u / static_cast<std::uint32_t>(baud),
                                       kLongestStretch);
    };
    return {stretch(k1200.interval), stretch(k1200.total)};
}

} // namespace stationprobe
