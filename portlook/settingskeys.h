// The keys of portlook's settings file, in the order the create handler reads
// them. Defaults that are texts are UTF-8 here and converted where used.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace portlook {

inline constexpr std::string_view kSectionForm = "Form";
inline constexpr std::string_view kSectionParameter = "parameter";

enum class KeyKind { Text, Number, Flag, ItemIndex };

struct SettingsKey {
    std::string_view section;
    std::string_view name;
    KeyKind kind;
    std::int32_t defaultNumber;   // numbers, flags (0/1) and item indexes
    std::string_view defaultText; // texts, UTF-8
};

inline constexpr std::array<SettingsKey, 19> kSettingsKeys{{
    {kSectionForm, "Top", KeyKind::Number, 100, {}},
    {kSectionForm, "Left", KeyKind::Number, 100, {}},
    {kSectionForm, "Width", KeyKind::Number, 500, {}},
    {kSectionForm, "Height", KeyKind::Number, 300, {}},
    {kSectionForm, "Caption", KeyKind::Text, 0, "串口通讯控制器"},
    {kSectionParameter, "HexGet", KeyKind::Flag, 0, {}},
    {kSectionParameter, "StopShow", KeyKind::Flag, 0, {}},
    {kSectionParameter, "Clear", KeyKind::Flag, 1, {}},
    {kSectionParameter, "Show", KeyKind::Flag, 0, {}},
    {kSectionParameter, "hexSend", KeyKind::Flag, 0, {}},
    {kSectionParameter, "EnterSend", KeyKind::Flag, 0, {}},
    {kSectionParameter, "AddCenter", KeyKind::Flag, 0, {}},
    {kSectionParameter, "ShowSend", KeyKind::Flag, 0, {}},
    {kSectionParameter, "ComNum", KeyKind::ItemIndex, 0, {}},
    {kSectionParameter, "Baud", KeyKind::ItemIndex, 6, {}},
    {kSectionParameter, "Parity", KeyKind::ItemIndex, 2, {}},
    {kSectionParameter, "DataBits", KeyKind::ItemIndex, 3, {}},
    {kSectionParameter, "StopBits", KeyKind::ItemIndex, 0, {}},
    {kSectionParameter, "Interval", KeyKind::Number, 1000, {}},
}};

// Read from "Form" as the last step, written to "parameter" after "Caption":
// see the settings handlers for how the two meet.
inline constexpr SettingsKey kInitMaxKey{kSectionParameter, "InitMax", KeyKind::Flag, 0, {}};

// Order of the close handler's writes after "Caption" and "InitMax".
inline constexpr std::array<std::string_view, 8> kFlagWriteOrder{
    "HexGet", "EnterSend", "AddCenter", "ShowSend", "StopShow", "Clear", "Show", "hexSend"};
inline constexpr std::array<std::string_view, 5> kIndexWriteOrder{"ComNum", "Baud", "Parity",
                                                                  "DataBits", "StopBits"};

// The key of that name in a window's key table, or "InitMax".
const SettingsKey& findSettingsKey(std::span<const SettingsKey> keys, std::string_view name);
const SettingsKey& settingsKey(std::string_view name);

} // namespace portlook
