#pragma once
// Watching the far end of a line while a window's event loop runs, for tests
// that show a window sends nothing (more): a watch that blocked the window's
// thread would keep its timers from sending at all.

#include "gui/widgets.h"
#include "pty/ptypair.h"

namespace testgui {

// What the tool sends on the line within `ms`, the event loop running
// meanwhile; returns as soon as a byte comes.
inline serialtest::Bytes lineDuring(serialtest::PtyPair& pty, int ms) {
    serialtest::Bytes got;
    waitUntil(
        [&] {
            const serialtest::Bytes now = pty.readFor(0);
            got.insert(got.end(), now.begin(), now.end());
            return !got.empty();
        },
        ms);
    return got;
}

} // namespace testgui
