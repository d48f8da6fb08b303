#pragma once
// Where a program keeps its settings file: beside the program as its path
// with ".INI" wherever that can be written, or, while it cannot (a program
// installed under /usr, a read-only file), under the user's configuration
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

// The file beside the program when it can be written (the file, or its
// folder while there is no file); else the redirected file, when it exists
// or its folder can be made (seeded from the file beside the program until
// it exists); else the file beside the program, whose writes are refused.
SettingsFilePlace settingsFilePlace(const QString& programPath);
SettingsFilePlace settingsFilePlace(); // for QCoreApplication::applicationFilePath()

QString settingsFilePath(const QString& programPath);
QString settingsFilePath();

// The settings file of the program, opened at its place.
IniFile openSettingsFile(const QString& programPath);
IniFile openSettingsFile();

} // namespace platform
