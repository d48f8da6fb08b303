// The keys of chanpatrol's settings file, in the order the create handler
// reads them: portlook's layout with "types" added and the send-area keys
// left out. Defaults that are texts are UTF-8 here and converted where used.
#pragma once

#include "portlook/settingskeys.h"

#include <array>
#include <string_view>

namespace chanpatrol {

using portlook::KeyKind;
using portlook::kSectionForm;
using portlook::kSectionParameter;
using portlook::SettingsKey;

inline constexpr std::array<SettingsKey, 17> kSettingsKeys{{
    {kSectionForm, "Top", KeyKind::Number, 100, {}},
    {kSectionForm, "Left", KeyKind::Number, 100, {}},
    {kSectionForm, "Width", KeyKind::Number, 500, {}},
    {kSectionForm, "Height", KeyKind::Number, 300, {}},
    // The default is the caption the window has when it reads the file.
    {kSectionForm, "Caption", KeyKind::Text, 0, "32路巡检"},
    {kSectionParameter, "HexGet", KeyKind::Flag, 0, {}},
    {kSectionParameter, "StopShow", KeyKind::Flag, 0, {}},
    {kSectionParameter, "Clear", KeyKind::Flag, 1, {}},
    {kSectionParameter, "Show", KeyKind::Flag, 0, {}},
    {kSectionParameter, "hexSend", KeyKind::Flag, 0, {}},
    {kSectionParameter, "types", KeyKind::ItemIndex, 0, {}},
    {kSectionParameter, "ComNum", KeyKind::ItemIndex, 0, {}},
    {kSectionParameter, "Baud", KeyKind::ItemIndex, 6, {}}, // "57600" in this window's list
    {kSectionParameter, "Parity", KeyKind::ItemIndex, 2, {}},
    {kSectionParameter, "DataBits", KeyKind::ItemIndex, 3, {}},
    {kSectionParameter, "StopBits", KeyKind::ItemIndex, 0, {}},
    {kSectionParameter, "Interval", KeyKind::Number, 1000, {}},
}};

// As portlook keeps it: read from "Form" last, written to "parameter".
using portlook::kInitMaxKey;

const SettingsKey& settingsKey(std::string_view name);

} // namespace chanpatrol
