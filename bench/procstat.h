#pragma once
// CPU time of a process or thread of this machine, read from its /proc stat
// file, for the benchmarks that measure programs other than themselves or
// each of their threads; and the benchmark's own, to the microsecond.
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace bench {

// utime + stime in seconds of /proc/<path>/stat ("123" or "self/task/45");
// -1 when it cannot be read (the process is gone). `name` gets the command
// name between the parentheses.
inline double statCpuSeconds(const std::string& path, std::string* name = nullptr) {
    std::ifstream stat("/proc/" + path + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return -1;
    const auto open = line.find('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos)
        return -1;
    if (name)
        *name = line.substr(open + 1, close - open - 1);
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0;
    long stime = 0;
    for (int k = 3; k <= 15 && rest >> field; ++k) {
        if (k == 14)
            utime = std::stol(field);
        if (k == 15)
            stime = std::stol(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// This process's user and system CPU seconds, all threads.
inline double ownCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The calling thread's CPU seconds.
inline double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The calling thread's user and system CPU seconds apart: where the kernel's
// share swings with the machine, the user share tells two builds apart.
struct UserSystem {
    double user = 0;
    double system = 0;
};
inline UserSystem threadUserSystem() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return {double(u.ru_utime.tv_sec) + double(u.ru_utime.tv_usec) / 1e6,
            double(u.ru_stime.tv_sec) + double(u.ru_stime.tv_usec) / 1e6};
}

} // namespace bench
