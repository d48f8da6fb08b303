#include "profile/settingspath.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace platform;

namespace {

class SettingsPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
        write(m_dir.filePath(QStringLiteral("afile")), "");
    }
    void TearDown() override {
        if (m_hadConfig)
            qputenv("XDG_CONFIG_HOME", m_savedConfig);
        else
            qunsetenv("XDG_CONFIG_HOME");
    }
    static void write(const QString& path, const std::string& text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }
    QString at(const QString& relative) const { return m_dir.filePath(relative); }
    QString redirected() const { return at(QStringLiteral("config/portlook/portlook.INI")); }

    QTemporaryDir m_dir;
    QByteArray m_savedConfig;
    bool m_hadConfig = false;
};

} // namespace

TEST(SettingsPath, ProgramPathWithItsExtensionReplaced) {
    struct Case {
        const char* program;
        const char* settings;
    };
    const Case cases[] = {
        {"/opt/tools/portlook", "/opt/tools/portlook.INI"},
        {"/opt/tools/portlook.exe", "/opt/tools/portlook.INI"},
        {"/opt/tools/my.tool.bin", "/opt/tools/my.tool.INI"},
        {"/opt/v1.2/chanpatrol", "/opt/v1.2/chanpatrol.INI"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(besideProgramSettingsPath(QString::fromUtf8(c.program)),
                  QString::fromUtf8(c.settings));
}

TEST_F(SettingsPlaceTest, WritableProgramFolderKeepsTheFileBesideTheProgram) {
    const QString program = at(QStringLiteral("bin/portlook"));
    EXPECT_EQ(settingsFilePath(program), at(QStringLiteral("bin/portlook.INI")));
    openSettingsFile(program).writeInteger("Form", "Top", 3);
    EXPECT_TRUE(QFile::exists(at(QStringLiteral("bin/portlook.INI"))));
    EXPECT_FALSE(QFile::exists(redirected()));
}

TEST_F(SettingsPlaceTest, UnwritableProgramFolderMovesTheFileToTheConfigFolder) {
    // The program's folder is a regular file here, so nothing can be made in it.
    const QString program = at(QStringLiteral("afile/portlook"));
    const SettingsFilePlace place = settingsFilePlace(program);
    EXPECT_EQ(place.path, redirected());
    EXPECT_EQ(place.seedPath, at(QStringLiteral("afile/portlook.INI")));

    IniFile ini = openSettingsFile(program);
    EXPECT_EQ(ini.readInteger("Form", "Top", 100), 100);
    ini.writeInteger("Form", "Top", 42);
    EXPECT_EQ(openSettingsFile(program).readInteger("form", "top", 100), 42);
    // Once it exists the redirected file wins, even over a writable folder.
    write(at(QStringLiteral("bin/portlook.INI")), "[Form]\r\nTop=1\r\n");
    EXPECT_EQ(settingsFilePath(at(QStringLiteral("bin/portlook"))), redirected());
}

TEST_F(SettingsPlaceTest, RedirectedFileStartsFromTheFileBesideTheProgram) {
    const QString beside = at(QStringLiteral("bin/portlook.INI"));
    write(beside, "[Form]\r\nTop=5\r\nLeft=6\r\n");
    IniFile ini(redirected(), beside);
    EXPECT_EQ(ini.readInteger("Form", "Left", 100), 6); // read beside until the move
    ini.writeInteger("Form", "Top", 7);
    EXPECT_EQ(ini.readInteger("Form", "Left", 100), 6); // carried over, not lost
    EXPECT_EQ(ini.readInteger("Form", "Top", 100), 7);
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Form]\r\nTop=5\r\nLeft=6\r\n"); // the old file is untouched
}

TEST_F(SettingsPlaceTest, ReadOnlyProgramFolderWithAFileMovesWithItsSettings) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root ignores permission bits";
    const QString beside = at(QStringLiteral("bin/portlook.INI"));
    write(beside, "[parameter]\r\nBaud=3\r\n");
    QFile::setPermissions(beside, QFile::ReadOwner);
    // A read-only file in a writable folder stays where it is, refusing writes.
    EXPECT_EQ(settingsFilePath(at(QStringLiteral("bin/portlook"))), beside);
    EXPECT_THROW(openSettingsFile(at(QStringLiteral("bin/portlook"))).writeInteger("a", "b", 1),
                 IniWriteError);
    QFile::setPermissions(at(QStringLiteral("bin")), QFile::ReadOwner | QFile::ExeOwner);
    IniFile ini = openSettingsFile(at(QStringLiteral("bin/portlook")));
    EXPECT_EQ(ini.fileName(), redirected());
    ini.writeInteger("Form", "Top", 1);
    QFile::setPermissions(at(QStringLiteral("bin")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(ini.readInteger("parameter", "Baud", 6), 3);
}

TEST_F(SettingsPlaceTest, NeitherPlaceWritableRefusesWithThePathBesideTheProgram) {
    qputenv("XDG_CONFIG_HOME", at(QStringLiteral("afile/config")).toLocal8Bit());
    const QString program = at(QStringLiteral("afile/portlook"));
    IniFile ini = openSettingsFile(program);
    EXPECT_EQ(ini.fileName(), at(QStringLiteral("afile/portlook.INI")));
    try {
        ini.writeInteger("Form", "Top", 1);
        FAIL() << "write not refused";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(e.message(), ansi("写 ") + fromQString(ini.fileName()) + ansi(" 失败"));
    }
}
