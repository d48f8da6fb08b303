/*
 * Describes dialog 102 as a compile-time list of 69 control entries in creation order. Each entry
 * gives an identifier, a kind, a text, a rectangle in dialog units and an optional disabled flag.
 * valueField generates the twenty register value fields, which are spliced in right after the Exit
 * button. makeTemplate joins the pieces, and dialogTemplate102 hands the result to createControls.
 * Identifier 0 marks statics that are never looked up.
 */
#include "testerdlgtemplate.h"

#include <array>

namespace rtucheck {

namespace {

using K = ControlKind;

// Left edges of the ten value columns; both rows of value fields reuse them.
constexpr int kValueXs[10] = {23, 57, 90, 121, 150, 178, 208, 236, 267, 300};

constexpr ControlTemplate valueField(int k) {
    const int column = k % 10;
    // The gap to the next column sets the width. The last column takes a next edge 29 units on, at
    // 329.
    const int next = column < 9 ? kValueXs[column + 1] : kValueXs[column] + 29;
    // Width is 25 where the gap less 2 is under 27, otherwise 27. Column 4 has 178 - 150 - 2 = 26
    // and gets 25; column 3 has exactly 27 and gets 27.
    const int width = next - kValueXs[column] - 2 < 27 ? 25 : 27;
    // Fields 0..9 form the row at y 240 and fields 10..19 the row at y 251, with identifiers
    // 1035..1054 and the placeholder text 000000.
    return {1035 + k, K::Label, "000000", kValueXs[column], k < 10 ? 240 : 251, width, 8};
}

constexpr std::array<ControlTemplate, 49> kHead = {{
    {0, K::Title, "ModBus-RTU Communication Test", 102, 7, 116, 11},
    {0, K::GroupBox, "COM PORT Configuration", 15, 24, 223, 87},
    {0, K::Label, "COM Port", 27, 39, 33, 8},
    {1000, K::EditCombo, "", 65, 36, 48, 45},
    {0, K::Label, "Baud Rate", 27, 54, 33, 8},
    {1002, K::EditCombo, "", 65, 51, 48, 42},
    {0, K::Label, "Data Bit", 31, 67, 27, 8},
    {1003, K::EditCombo, "", 65, 66, 48, 30},
    {0, K::Label, "Parity Check", 22, 80, 41, 8},
    {1004, K::EditCombo, "", 65, 79, 48, 40},
    {0, K::Label, "Stop Bit", 31, 95, 28, 8},
    {1005, K::EditCombo, "", 65, 93, 48, 30},
    {1024, K::Button, "Open", 128, 36, 40, 14},
    {1025, K::Button, "Close", 186, 36, 40, 14, true},
    {0, K::Label, "Message", 166, 53, 37, 8},
    {1026, K::ReadOnlyField, "", 121, 63, 112, 14, true},
    {0, K::Label, "COM Port Setting", 154, 80, 61, 8},
    {1028, K::ReadOnlyField, "", 121, 90, 112, 14, true},
    {0, K::GroupBox, "RTU Communication Protocal", 15, 113, 318, 96},
    {0, K::Label, "Command", 127, 121, 32, 8},
    {0, K::Label, "Send", 36, 131, 24, 8},
    {0, K::Label, "(hexadecimal )", 24, 140, 45, 8},
    {1029, K::Edit, "", 74, 132, 126, 14},
    {0, K::Label, "CRC", 212, 122, 15, 8},
    {1006, K::ReadOnlyField, "", 202, 132, 38, 14, true},
    {0, K::Label, "Received", 33, 155, 34, 8},
    {0, K::Label, "(hexadecimal )", 24, 165, 43, 8},
    {1027, K::MultiLineField, "", 74, 154, 166, 50, true},
    {0, K::GroupBox, "Received Tag Value", 15, 212, 318, 54},
    {0, K::Label, "Register Size", 20, 223, 42, 8},
    {1056, K::EditCombo, "", 63, 222, 20, 30},
    {0, K::Label, "Byte", 85, 223, 17, 8},
    {0, K::Label, "Sign/Unsign", 110, 223, 35, 8},
    {1061, K::EditCombo, "", 148, 222, 41, 30},
    {0, K::Label, "Decimal ", 204, 223, 27, 8},
    {1007, K::Edit, "", 234, 222, 20, 14},
    {1014, K::Button, "Send", 245, 132, 40, 14},
    {1016, K::Button, "Repeat Send", 245, 151, 40, 14},
    {1059, K::Edit, "", 289, 151, 22, 14},
    {1017, K::Button, "Stop Repeat ", 245, 170, 40, 14, true},
    {1015, K::Button, "Reset", 245, 189, 40, 14},
    {8, K::DefaultButton, "Exit", 283, 269, 50, 14},
    // The twenty value fields come here (see below).
    {1058, K::Picture, "", 244, 28, 22, 19},
    {0, K::Label, "Sec", 313, 154, 14, 8},
    {1062, K::Label, "Static", 272, 28, 55, 17},
    {1063, K::Label, "Static", 244, 53, 83, 57},
    {1064, K::ListCombo, "", 289, 133, 22, 51},
    {0, K::Label, "Delay Time", 289, 123, 35, 8},
    {0, K::Label, "Sec", 313, 134, 14, 8},
}};

constexpr int kValuesAfter = 42; // the value fields follow Exit
// Pins entry 41 to Exit, so an entry added to kHead before it stops the build instead of moving
// the value fields.
static_assert(kHead[kValuesAfter - 1].id == 8);

// Copies entries 0..41, then the 20 value fields, then entries 42..48: 42 + 20 + 7 = 69, filling
// the array exactly.
constexpr std::array<ControlTemplate, 69> makeTemplate() {
    std::array<ControlTemplate, 69> all{};
    int n = 0;
    for (int i = 0; i < kValuesAfter; ++i)
        all[n++] = kHead[i];
    for (int k = 0; k < 20; ++k)
        all[n++] = valueField(k);
    for (int i = kValuesAfter; i < static_cast<int>(kHead.size()); ++i)
        all[n++] = kHead[i];
    return all;
}

constexpr std::array<ControlTemplate, 69> kTemplate = makeTemplate();

} // namespace

// The array has static storage, so the span stays valid for the whole run.
std::span<const ControlTemplate> dialogTemplate102() {
    return kTemplate;
}

} // namespace rtucheck
