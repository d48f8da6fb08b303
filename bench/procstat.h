#pragma once
// CPU time of a process or thread of this machine, read from its /proc stat
// file, for the benchmarks that measure programs other than themselves or
// each of their threads.
#include <fstream>
#include <sstream>
#include <string>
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

} // namespace bench
