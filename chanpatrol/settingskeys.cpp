/*
 * Finds a chanpatrol settings key by name through portlook's key search.
 */
#include "chanpatrol/settingskeys.h"

namespace chanpatrol {

const SettingsKey& settingsKey(std::string_view name) {
    return portlook::findSettingsKey(kSettingsKeys, name);
}

} // namespace chanpatrol
