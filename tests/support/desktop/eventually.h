#pragma once
// Waits for what another program on the test's desktop does: polls `done`
// until it holds or `limit` has passed, without running this program's
// event loop.
#include <chrono>
#include <functional>
#include <thread>

namespace testdesktop {

inline bool eventually(const std::function<bool()>& done,
                       std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return done();
}

} // namespace testdesktop
