#include "profile/settingspath.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace platform {

namespace {

// The program's file name without its extension.
QString programName(const QString& programPath) {
    const QString name = QFileInfo(programPath).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? name.left(dot) : name;
}

bool writable(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    return ::access(native.constData(), W_OK) == 0;
}

// The nearest folder that exists must let us make the rest of the way.
bool canMakeFolder(const QString& folder) {
    QString path = QDir::cleanPath(folder);
    while (!QFileInfo::exists(path)) {
        const QString parent = QFileInfo(path).absolutePath();
        if (parent == path)
            return false;
        path = parent;
    }
    const QFileInfo info(path);
    return info.isDir() && writable(path);
}

QString configHome() {
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

} // namespace

QString besideProgramSettingsPath(const QString& programPath) {
    const QFileInfo info(programPath);
    return info.absoluteDir().filePath(programName(programPath) + QStringLiteral(".INI"));
}

QString redirectedSettingsPath(const QString& programPath) {
    const QString name = programName(programPath);
    return configHome() + u'/' + name + u'/' + name + QStringLiteral(".INI");
}

SettingsFilePlace settingsFilePlace(const QString& programPath) {
    const QString beside = besideProgramSettingsPath(programPath);
    const QString redirected = redirectedSettingsPath(programPath);
    // Beside the program whenever it can be written there: the file itself
    // when it exists (in place, even in a read-only folder), else its folder.
    // A read-only file is treated like a read-only folder.
    const QFileInfo info(beside);
    const QFileInfo folder(info.absolutePath());
    if (info.exists() ? info.isFile() && writable(beside)
                      : folder.isDir() && writable(folder.filePath()))
        return {beside, {}};
    if (QFileInfo(redirected).isFile())
        return {redirected, {}};
    if (canMakeFolder(QFileInfo(redirected).absolutePath()))
        return {redirected, beside};
    return {beside, {}};
}

SettingsFilePlace settingsFilePlace() {
    return settingsFilePlace(QCoreApplication::applicationFilePath());
}

QString settingsFilePath(const QString& programPath) {
    return settingsFilePlace(programPath).path;
}

QString settingsFilePath() {
    return settingsFilePlace().path;
}

IniFile openSettingsFile(const QString& programPath) {
    SettingsFilePlace place = settingsFilePlace(programPath);
    return IniFile(std::move(place.path), std::move(place.seedPath));
}

IniFile openSettingsFile() {
    return openSettingsFile(QCoreApplication::applicationFilePath());
}

} // namespace platform
