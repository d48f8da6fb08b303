#pragma once
// Port names: "COMn" (any case) resolves through the environment variable
// COMn_DEVICE when set, else to /dev/ttyS(n-1). A name that is a path is
// used as is. Anything else resolves to a path that does not exist.

#include <string>
#include <vector>

namespace platform {

std::string resolvePortName(const std::string& name);

// A typed port name as the programs keep it, in a record of 9 characters
// which every COMn name fits. A device path (/dev/ttyUSB0, /dev/pts/12) is
// longer as a rule and is kept whole: cut, it would name no device at all.
std::string typedPortName(const std::string& typed);
// The device of port number n (1-based), as resolvePortName("COMn").
std::string devicePathForPort(int number);

struct PortChoice {
    int number;         // n of COMn, 0 for a device not mapped to a number
    std::string name;   // "COM1" or the device path
    std::string device; // the path it opens
};
// The machine's serial devices and the mapped COMn, for the port prompt.
std::vector<PortChoice> availablePorts();

} // namespace platform
