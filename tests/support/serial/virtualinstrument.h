#pragma once
// A device on the far end of a PtyPair. Its thread records everything the
// tool sends (with arrival times), frames requests and answers them by a
// script, with faults on demand, and can send unsolicited bytes.
//
//   serialtest::PtyPair pty;
//   serialtest::VirtualInstrument dev(pty);
//   dev.setFrameLength(6);                       // or framing by silence
//   dev.setHandler([](const serialtest::Bytes& request) {
//       return std::optional(serialtest::bytes({0xAC, 0x00, 0x02, 0x00, 0x05, 0xB3}));
//   });
//   dev.injectNext({.delayMs = 300});            // the next answer comes late
//   dev.setFaults({.drop = true});               // every answer lost ...
//   dev.clearFaults();                           // ... until cleared
//   dev.start();
//   ... the tool talks ...
//   EXPECT_TRUE(dev.waitForReceived(6, 2000));
//   auto gaps = dev.chunks();                    // timestamps of each read
//
// Subclasses override process() and must call stop() in their destructor.

#include "pty/ptypair.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace serialtest {

class VirtualInstrument {
public:
    using Clock = std::chrono::steady_clock;

    struct Chunk {
        Clock::time_point at; // when this read returned
        Bytes bytes;
    };

    // Faults applied to an answer, in this order: truncate, corrupt, stray
    // bytes, then the delay. `drop` loses the answer altogether.
    struct Faults {
        int delayMs = 0;
        bool drop = false;
        int truncateTo = -1;                                    // keep the first n bytes
        int corruptAt = -1;                                     // index of the byte to corrupt
        std::uint8_t corruptMask = 0xFF;                        // xor-ed into it
        std::optional<std::uint8_t> strayBefore = std::nullopt; // an extra byte ahead
        std::optional<std::uint8_t> strayAfter = std::nullopt;  // an extra byte behind
    };

    // The script: the answer to one request, or nullopt for none.
    using Handler = std::function<std::optional<Bytes>(const Bytes& request)>;

    explicit VirtualInstrument(PtyPair& line);
    virtual ~VirtualInstrument();
    VirtualInstrument(const VirtualInstrument&) = delete;
    VirtualInstrument& operator=(const VirtualInstrument&) = delete;

    void start();
    void stop(); // joins the thread; safe to call twice

    void setHandler(Handler handler);
    // A request is this many bytes; 0 (the default) frames by silence.
    void setFrameLength(std::size_t n);
    // The silence that ends a request framed by silence (default 20 ms).
    void setQuietInterval(int ms);

    void setFaults(const Faults& faults); // every answer until cleared
    void clearFaults();
    void injectNext(const Faults& faults); // the next answer only
    void setSilent(bool silent);           // answer nothing at all

    // Unsolicited bytes, written by the instrument thread in order.
    void send(Bytes data);
    void send(std::string_view data);
    // True once everything queued so far has gone into the line.
    bool waitUntilSent(int timeoutMs);
    // The device goes away: the thread closes the master end (use this, not
    // PtyPair::closeMaster, while the instrument runs). Bytes not yet sent
    // are lost, as with a pulled cable.
    void disconnect();

    std::vector<Chunk> chunks() const;
    Bytes received() const;
    std::size_t receivedCount() const;
    bool waitForReceived(std::size_t n, int timeoutMs) const;
    void clearReceived();
    int answersSent() const;

protected:
    // Runs on the instrument thread with the bytes not yet taken, after new
    // bytes came (quiet false) and once the line has been quiet for the
    // quiet interval (quiet true). Take complete requests off the front of
    // `pending` and answer() them. The default frames by length or silence
    // and asks the handler.
    virtual void process(Bytes& pending, bool quiet);
    // Sends an answer with the faults now in force.
    void answer(Bytes reply);

private:
    struct Scheduled {
        Clock::time_point due;
        Bytes bytes;
    };

    void run();
    void wakeThread();

    PtyPair& m_line;
    int m_wake = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_disconnect{false};

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    Handler m_handler;
    std::size_t m_frameLength = 0;
    int m_quietMs = 20;
    std::optional<Faults> m_faults;
    std::optional<Faults> m_next;
    bool m_silent = false;
    std::deque<Scheduled> m_scheduled;
    Bytes m_out;
    std::vector<Chunk> m_chunks;
    std::size_t m_received = 0;
    int m_answers = 0;
};

} // namespace serialtest
