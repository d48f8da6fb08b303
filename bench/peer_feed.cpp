// The feeds of bench_receive_window, written to another serial terminal (a
// peer such as CuteCom or GtkTerm) through a pseudo-terminal, for a
// side-by-side run (scripts/bench-peers). Prints the peer's CPU-seconds per
// MB received, all its threads, from /proc/<pid>/stat.
//
//   bench_peer_feed NAME FEED HEX MB [--link PATH] [--log FILE] [--log-hex]
//                   [--xserver PID]
//     NAME   the peer's name, for the figures' line
//     FEED   small (16-byte writes 1 ms apart) | bulk (256-byte writes, as
//            fast as the peer reads)
//     HEX    1 the varied hexadecimal bytes, 0 text lines
//     MB     megabytes to feed
//     --link the path the peer is told to open (default /tmp/benchtty0), made
//            a link to the pseudo-terminal's far end
//     --log  the file the peer logs what it receives to; the feed starts once
//            the peer has it open, and it is compared with what was sent
//            (--log-hex: the peer logs the hexadecimal text it shows)
//     --xserver  the X server's pid: its CPU per MB is printed too, as a peer
//            on X has part of its painting done there
//
// The feed starts once a process other than this one has the link's device
// (and the log) open: that process is the peer measured. Nothing lost is
// checked as far as a peer lets it: every write went out without the line
// staying full (the peer kept reading), the line's input queue is empty at
// the end (the peer read every byte), and the log holds what was sent. The
// clock stops once the peer idles after the last byte, as a peer may read
// far ahead of what it has shown.
#include "feed.h"
#include "procstat.h"
#include "pty/ptypair.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

using bench::feedByte;

// utime + stime of every thread of the process, in seconds; -1 once it is gone.
double processCpu(long pid) {
    return bench::statCpuSeconds(std::to_string(pid));
}

// The processes other than this one that have `target` open.
std::vector<long> openers(const fs::path& target) {
    std::vector<long> found;
    const long self = ::getpid();
    std::error_code ec;
    for (const auto& proc : fs::directory_iterator("/proc", ec)) {
        const std::string name = proc.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const long pid = std::stol(name);
        if (pid == self)
            continue;
        std::error_code fdEc;
        for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fdEc)) {
            std::error_code linkEc;
            if (fs::read_symlink(fd.path(), linkEc) == target) {
                found.push_back(pid);
                break;
            }
        }
    }
    return found;
}

bool holds(long pid, const fs::path& target) {
    std::error_code ec;
    for (const auto& fd : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
        std::error_code linkEc;
        if (fs::read_symlink(fd.path(), linkEc) == target)
            return true;
    }
    return false;
}

// The bytes a log holds: as they stand, or read back from "07 26 45 ..." text.
std::vector<std::uint8_t> logBytes(const std::string& path, bool hexText, bool& clean) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    clean = true;
    if (!hexText)
        return {text.begin(), text.end()};
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 3 + 1);
    for (std::size_t k = 0; k < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[k]))) {
            ++k;
            continue;
        }
        if (k + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[k])) &&
            std::isxdigit(static_cast<unsigned char>(text[k + 1]))) {
            out.push_back(static_cast<std::uint8_t>(std::stoi(text.substr(k, 2), nullptr, 16)));
            k += 2;
            continue;
        }
        clean = false; // something other than pairs of digits
        ++k;
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr,
                     "usage: %s NAME small|bulk HEX MB [--link PATH] [--log FILE] [--log-hex] "
                     "[--xserver PID]\n",
                     argv[0]);
        return 2;
    }
    const std::string name = argv[1];
    const std::string feed = argv[2];
    const bool hex = std::atoi(argv[3]) != 0;
    const std::uint64_t total = std::uint64_t(std::atof(argv[4]) * 1024 * 1024);
    std::string link = "/tmp/benchtty0";
    std::string logPath;
    bool logHex = false;
    long xPid = 0;
    for (int k = 5; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--link" && k + 1 < argc)
            link = argv[++k];
        else if (a == "--log" && k + 1 < argc)
            logPath = argv[++k];
        else if (a == "--log-hex")
            logHex = true;
        else if (a == "--xserver" && k + 1 < argc)
            xPid = std::atol(argv[++k]);
    }
    if (feed != "small" && feed != "bulk") {
        std::fprintf(stderr, "FEED is small or bulk\n");
        return 2;
    }

    serialtest::PtyPair pty;
    // Held open here so that the line's input queue can be read at the end
    // (and the peer's closing it does not hang the line up); never read.
    const int slave = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (slave < 0) {
        std::perror("open slave");
        return 1;
    }
    fs::remove(link);
    fs::create_symlink(pty.slavePath(), link);
    std::printf("%s: %s -> %s, waiting for the peer\n", name.c_str(), link.c_str(),
                pty.slavePath().c_str());
    std::fflush(stdout);

    // The peer: whoever opens the line; with a log, once it has that open too.
    long pid = 0;
    const fs::path slavePath = pty.slavePath();
    const auto waitUntil = Clock::now() + std::chrono::seconds(120);
    while (pid == 0 && Clock::now() < waitUntil) {
        for (long p : openers(slavePath))
            if (logPath.empty() || holds(p, fs::weakly_canonical(fs::absolute(logPath))))
                pid = p;
        if (pid == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pty.discardInput();
    }
    if (pid == 0) {
        std::printf("%s: no peer opened %s%s%s\n", name.c_str(), link.c_str(),
                    logPath.empty() ? "" : " and ", logPath.c_str());
        fs::remove(link);
        return 1;
    }
    // Let the peer settle (a menu closing, a first paint) before the clock starts.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    pty.discardInput();

    const int fd = pty.masterFd();
    const std::size_t chunk = feed == "small" ? 16 : 256;
    std::vector<std::uint8_t> buf(chunk);
    std::uint64_t sent = 0;
    std::uint64_t heldBack = 0; // writes that found the line full
    bool stalled = false;
    const double cpu0 = processCpu(pid);
    const double x0 = xPid ? processCpu(xPid) : 0;
    const auto t0 = Clock::now();
    auto next = t0;
    auto lastProgress = t0;
    while (sent < total) {
        const std::size_t n = std::size_t(std::min<std::uint64_t>(chunk, total - sent));
        for (std::size_t k = 0; k < n; ++k)
            buf[k] = feedByte(sent + k, hex);
        if (feed == "small") {
            next += std::chrono::milliseconds(1);
            std::this_thread::sleep_until(next);
        }
        std::size_t done = 0;
        bool waited = false;
        while (done < n) {
            const ssize_t w = ::write(fd, buf.data() + done, n - done);
            if (w > 0) {
                done += std::size_t(w);
                lastProgress = Clock::now();
                continue;
            }
            waited = true;
            if (Clock::now() - lastProgress > std::chrono::seconds(20)) {
                stalled = true;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 100);
        }
        if (stalled)
            break;
        heldBack += waited;
        sent += n;
        if ((sent & 0xFFFF) == 0)
            pty.discardInput(); // an echo, if the peer turned it on, is not to fill up
    }
    // Every byte read by the peer: the line's input queue runs empty.
    int queued = 0;
    const auto drainUntil = Clock::now() + std::chrono::seconds(30);
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        queued = 0;
        ::ioctl(slave, FIONREAD, &queued);
    } while (queued > 0 && Clock::now() < drainUntil);
    // A peer may read ahead into a buffer of its own and show the bytes
    // later: its cost runs until it idles (one clock tick at most in 300 ms).
    double cpuEnd = processCpu(pid);
    const auto settleUntil = Clock::now() + std::chrono::minutes(10);
    while (Clock::now() < settleUntil) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const double now = processCpu(pid);
        if (now < 0)
            break; // gone
        const bool idle = now - cpuEnd <= 1.5 / double(sysconf(_SC_CLK_TCK));
        cpuEnd = now;
        if (idle)
            break;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
    const double cpu = cpuEnd - cpu0;
    const double xCpu = xPid ? processCpu(xPid) - x0 : 0;
    const double mb = double(sent) / (1024 * 1024);

    std::string logNote;
    bool logRight = true;
    if (!logPath.empty()) {
        // A peer may write its log a little late; wait until it stops growing.
        std::uintmax_t size = 0;
        for (int idle = 0; idle < 10;) {
            std::error_code ec;
            const std::uintmax_t now = fs::file_size(logPath, ec);
            idle = now == size ? idle + 1 : 0;
            size = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        bool clean = true;
        const std::vector<std::uint8_t> got = logBytes(logPath, logHex, clean);
        std::uint64_t same = 0;
        while (same < got.size() && same < sent && got[same] == feedByte(same, hex))
            ++same;
        logRight = clean && same == sent && got.size() == sent;
        char text[160];
        std::snprintf(text, sizeof text, ", log holds %zu bytes, the first %llu as sent%s%s",
                      got.size(), static_cast<unsigned long long>(same),
                      clean ? "" : ", other text in it", logRight ? " (right)" : " (WRONG)");
        logNote = text;
    }
    std::printf("%s %s %s: %.2f MB in %.1f s, %.3f CPU-s/MB, sent %llu of %llu bytes%s, "
                "line %s%s\n",
                name.c_str(), feed.c_str(), hex ? "hex" : "raw", mb, seconds, cpu / mb,
                static_cast<unsigned long long>(sent), static_cast<unsigned long long>(total),
                stalled ? " (STALLED: the peer stopped reading)" : "",
                queued == 0 ? "drained"
                            : ("NOT drained, " + std::to_string(queued) + " left").c_str(),
                logNote.c_str());
    std::printf("  writes that found the line full: %llu of %llu\n",
                static_cast<unsigned long long>(heldBack),
                static_cast<unsigned long long>((sent + chunk - 1) / chunk));
    if (xPid)
        std::printf("  X server %.3f CPU-s/MB over the same time\n", xCpu / mb);
    ::close(slave);
    fs::remove(link);
    return !stalled && queued == 0 && logRight && sent == total ? 0 : 1;
}
