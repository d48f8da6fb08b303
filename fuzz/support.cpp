/*
 * Holds the helpers the fuzz targets share. A failed check prints its condition and place and then
 * aborts. A single QApplication is made on demand. Bytes are written as hexadecimal text, and
 * scratch paths all lie in one temporary folder per run.
 */
#include "support.h"

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

void fail(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
    std::abort();
}

void ensureApplication() {
    if (QApplication::instance())
        return;
    // A platform already named in the environment is left as it is.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because QApplication keeps argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    // Never destroyed: it outlives every static that holds widgets.
    new QApplication(argc, argv);
}

std::string receivedText(std::string_view bytes, bool hex) {
    if (!hex)
        return std::string(bytes);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        // In this form the byte 0x0A becomes "0A ".
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
        text += ' ';
    }
    return text;
}

QString scratchPath(const QString& name) {
    // The folder is made on the first call and removed at program exit.
    static QTemporaryDir dir;
    return dir.filePath(name);
}

} // namespace fuzz
