/*
 * Checks readTimeoutsForBaud against fixed rows. A rate between rows takes the row of the next
 * slower listed rate, so 3000 gets 800/1000, like 2400. Rates above 9600 keep 9600's values, and
 * zero or negative rates get the 1200 row.
 */
#include "stationprobe/readtimeouts.h"

#include <gtest/gtest.h>

using stationprobe::readTimeoutsForBaud;

TEST(StationReadTimeouts, EveryRateGetsFiniteTimeoutsNoShorterThanItsTableRow) {
    struct Case {
        std::int32_t baud;
        std::uint32_t interval, total;
    };
    const Case cases[] = {
        {1200, 1200, 1600}, {2400, 800, 1000}, {4800, 600, 800}, {9600, 300, 400},
        {115200, 300, 400}, {3000, 800, 1000}, {9599, 600, 800}, {600, 2400, 3200},
        {300, 4800, 6400},  {1, 16000, 16000}, {0, 1200, 1600},  {-9600, 1200, 1600},
    };
    for (const Case& c : cases) {
        const auto t = readTimeoutsForBaud(c.baud);
        EXPECT_EQ(t.interval, c.interval) << c.baud;
        EXPECT_EQ(t.total, c.total) << c.baud;
    }
}
