/*
 * Turns RICHEDIT_NO_FAST_PATHS into one process-wide mask of FastPath bits, read on the first call
 * to fastPathOn or setFastPaths; setFastPaths then overwrites it.
 */
#include "richedit/fastpaths.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

namespace platform {

namespace {

int fromEnvironment() {
    const QByteArray off = qgetenv("RICHEDIT_NO_FAST_PATHS").trimmed();
    if (off.isEmpty() || off == "0")
        return kAllFastPaths;
    if (off == "1" || off == "all")
        return 0;
    // Unknown names are skipped, so "rows,ahead" leaves 7 & ~1 & ~4 = 2.
    int on = kAllFastPaths;
    for (const QByteArray& name : off.split(',')) {
        const QByteArray n = name.trimmed();
        if (n == "rows")
            on &= ~int(FastPath::RowLayout);
        else if (n == "pictures")
            on &= ~int(FastPath::HexPictures);
        else if (n == "ahead")
            on &= ~int(FastPath::BreakAhead);
    }
    return on;
}

int& paths() {
    static int on = fromEnvironment();
    return on;
}

} // namespace

bool fastPathOn(FastPath path) {
    return (paths() & int(path)) != 0;
}

void setFastPaths(int on) {
    // Bits outside kAllFastPaths are dropped: 12 becomes 4.
    paths() = on & kAllFastPaths;
}

} // namespace platform
