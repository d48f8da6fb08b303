#pragma once
// Where a program keeps its settings file: beside the program as its path
// with ".INI", or, when neither the program's folder nor a file there can be
// written (a program installed under /usr), under the user's configuration
// folder as $XDG_CONFIG_HOME/<name>/<name>.INI (default ~/.config), the way
// Windows redirects a legacy program's writes.

#include "profile/inifile.h"

#include <QString>

namespace platform {

struct SettingsFilePlace {
    // The file read and written.
    QString path;
    // When redirected: the file beside the program, read until path exists and
    // carried over by the first write. Empty otherwise.
    QString seedPath;
};

// The program's path with its extension replaced by ".INI" (added when it has none).
QString besideProgramSettingsPath(const QString& programPath);
// The file under the user's configuration folder for this program.
QString redirectedSettingsPath(const QString& programPath);

// The redirected file once it exists; else the file beside the program when
// it can be written or its folder can; else the redirected file (seeded from
// the file beside the program) when its folder can be made; else the file
// beside the program, whose writes are then refused.
SettingsFilePlace settingsFilePlace(const QString& programPath);
SettingsFilePlace settingsFilePlace(); // for QCoreApplication::applicationFilePath()

QString settingsFilePath(const QString& programPath);
QString settingsFilePath();

// The settings file of the program, opened at its place.
IniFile openSettingsFile(const QString& programPath);
IniFile openSettingsFile();

} // namespace platform
