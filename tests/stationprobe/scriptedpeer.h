/*
 * Implements StationPortSteps for tests. Each send is appended to `sent` and returns `sendWorks`.
 * Each read pops the next scripted answer and copies at most `max` bytes of it. clearError only
 * counts its calls. The duringSend and duringRead hooks run inside those calls, before the result
 * is returned, so a test can act in the middle of an exchange.
 */
#pragma once
// A port stand-in: records the requests, answers from a script.

#include "stationprobe/exchange.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <vector>

namespace stationprobe::testing {

struct ScriptedPeer : StationPortSteps {
    using Bytes = std::vector<std::uint8_t>;

    std::vector<std::array<std::uint8_t, 6>> sent;
    std::deque<Bytes> answers; // an empty or missing answer is silence
    bool sendWorks = true;
    int errorClears = 0;
    std::function<void()> duringSend;
    std::function<void()> duringRead;

    void clearError() override { ++errorClears; }
    bool send(const std::array<std::uint8_t, 6>& request) override {
        sent.push_back(request);
        if (duringSend)
            duringSend();
        return sendWorks;
    }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t max) override {
        if (duringRead)
            duringRead();
        if (answers.empty())
            return 0;
        Bytes answer = std::move(answers.front());
        answers.pop_front();
        // An answer longer than max is cut to max bytes, and the rest is dropped rather than kept
        // for the next read.
        const auto count = std::min<std::size_t>(answer.size(), max);
        std::copy_n(answer.begin(), count, buffer);
        return static_cast<std::uint32_t>(count);
    }
};

} // namespace stationprobe::testing
