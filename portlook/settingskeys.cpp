/*
 * Looks up a settings key by name in a window's key table, with the separate InitMax key as the
 * fallback.
 */
#include "portlook/settingskeys.h"

#include <stdexcept>
#include <string>

namespace portlook {

const SettingsKey& findSettingsKey(std::span<const SettingsKey> keys, std::string_view name) {
    for (const SettingsKey& key : keys)
        if (key.name == name)
            return key;
    if (name == kInitMaxKey.name)
        return kInitMaxKey;
    // An unknown name throws std::out_of_range with the name in its message.
    throw std::out_of_range("no settings key " + std::string(name));
}

const SettingsKey& settingsKey(std::string_view name) {
    return findSettingsKey(kSettingsKeys, name);
}

} // namespace portlook
