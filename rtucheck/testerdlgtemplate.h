#pragma once
// Dialog template 102: the 69 controls of the tester's dialog in the order of
// creation and tabbing, positions and sizes in dialog units.

#include <span>

namespace rtucheck {

enum class ControlKind {
    Title, // centred, bordered static with sunken edges
    GroupBox,
    Label,          // left-aligned static text
    EditCombo,      // editable drop-down, sorted, vertical scroll bar, tab stop
    ListCombo,      // drop-down list (no typing), sorted, vertical scroll bar, tab stop
    Button,         // push button, tab stop
    DefaultButton,  // default push button, tab stop
    Edit,           // bordered, automatic horizontal scrolling, tab stop
    ReadOnlyField,  // as Edit, created disabled
    MultiLineField, // bordered, multi-line, automatic vertical scrolling, created disabled
    Picture,        // static bitmap
};

struct ControlTemplate {
    int id; // 0: none (static without identifier)
    ControlKind kind;
    const char* text; // UTF-8 of the template's text
    int x, y, width, height;
    bool disabled = false;
};

constexpr int kTemplateWidth = 340;
constexpr int kTemplateHeight = 290;

std::span<const ControlTemplate> dialogTemplate102();

} // namespace rtucheck
