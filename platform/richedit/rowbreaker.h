#pragma once
// The one row breaker of text that breaks only after its blanks, as Qt
// breaks hexadecimal text: a word goes on to the next row where it would not
// fit after the row so far, whose trailing blanks count. Used to predict
// where rows break before Qt lays them out: by the line break point made
// ahead of the layout, by the row layout and by the hex metrics.
//
// Invariants:
// - The first row starts at 0; each later row starts after a blank, past
//   the start of the row before it.
// - No row start where a word is wider than a row: Qt breaks such a word
//   anywhere, which is not predicted here.

#include <QStringView>
#include <QtGlobal>

#include <vector>

namespace platform {

// Where the rows of `text` start in rows `width` wide, each character as
// wide as `advanceOf(char16_t)` says. False when a word is wider than a row;
// `starts` holds nothing of use then.
template <typename Advance>
bool breakRows(QStringView text, double width, const Advance& advanceOf, std::vector<int>& starts) {
    starts.assign(1, 0);
    const qsizetype n = text.size();
    const char16_t* c = text.utf16();
    qsizetype rowStart = 0;
    double x = 0; // the row so far, its trailing blanks too
    for (qsizetype at = 0; at < n;) {
        qsizetype end = at;
        double word = 0;
        while (end < n && c[end] != u' ')
            word += advanceOf(c[end++]);
        double blanks = 0;
        while (end < n && c[end] == u' ')
            blanks += advanceOf(c[end++]);
        if (word > width)
            return false;
        if (at > rowStart && x + word > width) {
            Q_ASSERT(c[at - 1] == u' ');
            starts.push_back(static_cast<int>(at));
            rowStart = at;
            x = 0;
        }
        x += word + blanks;
        at = end;
    }
    return true;
}

} // namespace platform
