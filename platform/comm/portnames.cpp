/*
 * Turns port names into device paths and lists the ports a user can choose from. resolvePortName
 * keeps a path as it is and maps a COMn name through the COMn_DEVICE environment variable, falling
 * back to /dev/ttyS(n-1). availablePorts first collects every mapped COMn in the environment,
 * sorted by number. It then adds the serial devices Qt reports that no mapping has already
 * claimed.
 */
#include "comm/portnames.h"

#include <QSerialPortInfo>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

extern char** environ;

namespace platform {

namespace {

// A short run of decimal digits as a number.
std::optional<int> digitsValue(const std::string& text) {
    // At most six digits, so 999999 is the largest value and n * 10 cannot overflow an int; empty
    // text gives nullopt.
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int n = 0;
    for (char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// n of "COMn" (any case), or nullopt for any other name.
std::optional<int> comNumberOf(const std::string& name) {
    if (name.size() < 4)
        return std::nullopt;
    // The prefix is compared case-insensitively, so "com3" gives 3. "COM01" gives 1, "COM0" fails
    // the check below, and "COM3a" fails because digitsValue rejects the tail.
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i])
            return std::nullopt;
    auto n = digitsValue(name.substr(3));
    if (!n || *n < 1)
        return std::nullopt;
    return n;
}

std::optional<std::string> mappedDevice(int number) {
    const std::string var = "COM" + std::to_string(number) + "_DEVICE";
    const char* value = std::getenv(var.c_str());
    // An empty value counts as unset, so the caller falls back to /dev/ttyS(n-1).
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return std::string(value);
}

} // namespace

std::string typedPortName(const std::string& typed) {
    constexpr std::size_t kRecordLength = 9;
    // A name with no slash is cut to the record length, e.g. "COM123456789" becomes "COM123456".
    return typed.find('/') != std::string::npos ? typed : typed.substr(0, kRecordLength);
}

std::string resolvePortName(const std::string& name) {
    if (name.find('/') != std::string::npos)
        return name;
    if (auto n = comNumberOf(name)) {
        if (auto mapped = mappedDevice(*n))
            return *mapped;
        // COM1 becomes /dev/ttyS0 and COM12 becomes /dev/ttyS11.
        return "/dev/ttyS" + std::to_string(*n - 1);
    }
    // No device has this name; the open then fails as for a missing port.
    return "/nonexistent/serial-port/" + name;
}

std::string devicePathForPort(int number) {
    // "COM0" is rejected by comNumberOf, so a number below 1 yields
    // "/nonexistent/serial-port/COM0" and its open fails.
    if (number < 1)
        return resolvePortName("COM0");
    return resolvePortName("COM" + std::to_string(number));
}

std::vector<PortChoice> availablePorts() {
    std::vector<PortChoice> ports;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const auto eq = entry.find('=');
        const std::string suffix = "_DEVICE";
        // The eq < suffix.size() test keeps the subtraction below from wrapping on a short name
        // such as "X=1".
        if (eq == std::string::npos || eq < suffix.size() ||
            entry.compare(eq - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        const std::string name = entry.substr(0, eq - suffix.size());
        const auto n = comNumberOf(name);
        // Only the exact upper-case form with a non-empty value is listed, so "com1_DEVICE" and
        // "COM01_DEVICE" are skipped.
        if (!n || name != "COM" + std::to_string(*n) || eq + 1 == entry.size())
            continue;
        ports.push_back({*n, name, entry.substr(eq + 1)});
    }
    std::sort(ports.begin(), ports.end(),
              [](const PortChoice& a, const PortChoice& b) { return a.number < b.number; });

    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const std::string device = info.systemLocation().toStdString();
        // A device already reached through a COMn mapping is not listed a second time.
        const bool listed = std::any_of(ports.begin(), ports.end(),
                                        [&](const PortChoice& p) { return p.device == device; });
        if (listed)
            continue;
        // /dev/ttyS(n-1) is COMn unless the environment maps COMn elsewhere.
        int number = 0;
        const std::string prefix = "/dev/ttyS";
        if (device.rfind(prefix, 0) == 0) {
            if (auto n = digitsValue(device.substr(prefix.size()))) {
                const int candidate = *n + 1;
                // For example, /dev/ttyS2 gives candidate 3. If COM3_DEVICE points elsewhere, the
                // paths differ and the device stays unnumbered.
                if (devicePathForPort(candidate) == device)
                    number = candidate;
            }
        }
        // An unnumbered device is shown under its path.
        ports.push_back({number, number ? "COM" + std::to_string(number) : device, device});
    }
    return ports;
}

} // namespace platform
