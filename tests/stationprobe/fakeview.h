/*
 * Keeps, in maps keyed by control, everything the exchange writes to its view, and answers the
 * view's reads from those maps. A text that was never set reads as empty, and a box that was never
 * set reads as unticked. CheckBox1 starts ticked and CheckBox3 unticked, and the exchange tests
 * rely on these defaults. Tests seed and inspect the maps directly.
 */
#pragma once
// A window stand-in for the exchange: texts, lines and tick states by control.

#include "stationprobe/exchange.h"

#include <map>
#include <string>
#include <vector>

namespace stationprobe::testing {

struct FakeView : ExchangeView {
    std::map<Control, platform::AnsiString> texts;
    std::map<Control, std::vector<platform::AnsiString>> lines;
    std::map<Control, bool> checked{{Control::CheckBox1, true}, {Control::CheckBox3, false}};
    std::map<Control, bool> enabled;

    platform::AnsiString text(Control edit) const override {
        auto it = texts.find(edit);
        return it == texts.end() ? platform::AnsiString() : it->second;
    }
    bool isChecked(Control box) const override {
        auto it = checked.find(box);
        return it != checked.end() && it->second;
    }
    void setEnabled(Control control, bool on) override { enabled[control] = on; }
    void setText(Control edit, const platform::AnsiString& text) override { texts[edit] = text; }
    void clear(Control memo) override { lines[memo].clear(); }
    void addLine(Control memo, const platform::AnsiString& line) override {
        lines[memo].push_back(line);
    }
};

} // namespace stationprobe::testing
