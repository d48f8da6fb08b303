#include "chanpatrol/settingskeys.h"

#include <stdexcept>
#include <string>

namespace chanpatrol {

const SettingsKey& settingsKey(std::string_view name) {
    for (const SettingsKey& key : kSettingsKeys)
        if (key.name == name)
            return key;
    if (name == kInitMaxKey.name)
        return kInitMaxKey;
    throw std::out_of_range("no settings key " + std::string(name));
}

} // namespace chanpatrol
