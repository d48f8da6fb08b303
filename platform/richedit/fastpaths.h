#pragma once
// The box's fast paths: each shows what Qt's own way shows, in less time,
// and each can be turned off to see whether a fault in what a box shows is
// its own. RICHEDIT_NO_FAST_PATHS in the environment, read once, turns them
// off: "1" (or "all") every one, or a list of their names split by commas
// ("rows,pictures,ahead"). Apart from RICHEDIT_PLAIN_QT, which keeps the box
// off what Qt does but does not promise.

namespace platform {

enum class FastPath {
    // A bounded box lays out only the paragraphs it shows (RowLayout).
    RowLayout = 1,
    // Rows of hexadecimal text put together from pictures of their digits
    // (HexCells).
    HexPictures = 2,
    // A long paragraph of hexadecimal text gets its line break point before
    // it is laid out, where its rows are predicted to break.
    BreakAhead = 4,
};

bool fastPathOn(FastPath path);
// For tests: the paths on (a mask of FastPath values) from now on, in boxes
// made and texts appended after the call.
void setFastPaths(int paths);
constexpr int kAllFastPaths = 7;

} // namespace platform
