/*
 * Tests where a program's settings file lives and how it is read and written. The name is the
 * program path with its last extension replaced by .INI. That file beside the program is used when
 * it exists and can be written, or when it is missing and its folder can take it; otherwise the
 * settings go to portlook/portlook.INI under XDG_CONFIG_HOME, first read from the file beside the
 * program. The fixture points XDG_CONFIG_HOME into a temporary folder, makes a writable bin folder
 * and a regular file afile, and restores the variable afterwards.
 */
#include "profile/settingspath.h"

#include "ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace platform;

namespace {

class SettingsPlaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Both the value and whether it was set are kept, so TearDown can restore an unset
        // variable as unset rather than as empty.
        m_savedConfig = qgetenv("XDG_CONFIG_HOME");
        m_hadConfig = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // Every redirected path lands inside the temporary folder, where redirected() expects it.
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        QDir(m_dir.path()).mkdir(QStringLiteral("bin"));
        // afile is a regular file, so afile/portlook names a program whose folder cannot take any
        // new file.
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

// Only the last extension of the file name is replaced: my.tool.bin becomes my.tool.INI, while the
// dot in the folder v1.2 is left alone and .INI is simply appended to chanpatrol.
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
    // The seed path is the unwritable file beside the program, from which the redirected file
    // starts.
    const SettingsFilePlace place = settingsFilePlace(program);
    EXPECT_EQ(place.path, redirected());
    EXPECT_EQ(place.seedPath, at(QStringLiteral("afile/portlook.INI")));

    IniFile ini = openSettingsFile(program);
    EXPECT_EQ(ini.readInteger("Form", "Top", 100), 100);
    ini.writeInteger("Form", "Top", 42);
    // Read back through a fresh IniFile with lower-case names, 42 shows that the write reached the
    // redirected file and that section and key names match without regard to case.
    EXPECT_EQ(openSettingsFile(program).readInteger("form", "top", 100), 42);
    // A copy in a writable folder keeps its own file beside it, with or
    // without one there yet, even though the moved file exists.
    const QString copy = at(QStringLiteral("bin/portlook"));
    EXPECT_EQ(settingsFilePath(copy), at(QStringLiteral("bin/portlook.INI")));
    write(at(QStringLiteral("bin/portlook.INI")), "[Form]\r\nTop=1\r\n");
    EXPECT_EQ(openSettingsFile(copy).readInteger("Form", "Top", 100), 1);
    openSettingsFile(copy).writeInteger("Form", "Top", 2);
    EXPECT_EQ(IniFile(at(QStringLiteral("bin/portlook.INI"))).readInteger("Form", "Top", 100), 2);
    EXPECT_EQ(IniFile(redirected()).readInteger("Form", "Top", 100), 42);
}

TEST_F(SettingsPlaceTest, RedirectedFileStartsFromTheFileBesideTheProgram) {
    const QString beside = at(QStringLiteral("bin/portlook.INI"));
    write(beside, "[Form]\r\nTop=5\r\nLeft=6\r\n");
    // The second argument is the seed: until the first write, reads come from it; the write then
    // creates the redirected file with the seed's entries carried over.
    IniFile ini(redirected(), beside);
    EXPECT_EQ(ini.readInteger("Form", "Left", 100), 6); // read beside until the move
    ini.writeInteger("Form", "Top", 7);
    EXPECT_EQ(ini.readInteger("Form", "Left", 100), 6); // carried over, not lost
    EXPECT_EQ(ini.readInteger("Form", "Top", 100), 7);
    QFile file(beside);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "[Form]\r\nTop=5\r\nLeft=6\r\n"); // the old file is untouched
}

TEST_F(SettingsPlaceTest, AReadOnlyFileMovesWithItsSettingsAsAReadOnlyFolderDoes) {
    const QString beside = at(QStringLiteral("bin/portlook.INI"));
    const QString program = at(QStringLiteral("bin/portlook"));
    write(beside, "[parameter]\r\nBaud=3\r\n");
    profiletest::asOrdinaryUser(m_dir.path(), [&] {
        // A read-only file in a writable folder: its settings move.
        QFile::setPermissions(beside, QFile::ReadOwner);
        IniFile ini = openSettingsFile(program);
        EXPECT_EQ(ini.fileName(), redirected());
        EXPECT_EQ(ini.readInteger("parameter", "Baud", 6), 3);
        ini.writeInteger("Form", "Top", 1);
        EXPECT_EQ(ini.readInteger("parameter", "Baud", 6), 3);
        // The file beside the program has no Form section, so the default 100 proves the write
        // went elsewhere.
        EXPECT_EQ(IniFile(beside).readInteger("Form", "Top", 100), 100);
        // Writable again: the file beside the program serves once more.
        QFile::setPermissions(beside, QFile::ReadOwner | QFile::WriteOwner);
        EXPECT_EQ(settingsFilePath(program), beside);
    });
}

TEST_F(SettingsPlaceTest, AReadOnlyFolderKeepsAWritableFileInPlaceAndMovesAMissingOne) {
    const QString beside = at(QStringLiteral("bin/portlook.INI"));
    const QString program = at(QStringLiteral("bin/portlook"));
    write(beside, "[Form]\r\nTop=5\r\n");
    profiletest::asOrdinaryUser(m_dir.path(), [&] {
        const QString folder = at(QStringLiteral("bin"));
        // Read and search only, so no new file can be made in bin, yet the existing writable file
        // is still chosen.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(settingsFilePath(program), beside);
        openSettingsFile(program).writeInteger("Form", "Top", 6);
        EXPECT_EQ(IniFile(beside).readInteger("Form", "Top", 100), 6);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Write permission is restored just long enough to delete the file, then taken away again.
        ASSERT_TRUE(QFile::remove(beside));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_EQ(settingsFilePath(program), redirected());
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
}

TEST_F(SettingsPlaceTest, NeitherPlaceWritableRefusesWithThePathBesideTheProgram) {
    // The config folder now also lies under the regular file, so neither place can be created.
    qputenv("XDG_CONFIG_HOME", at(QStringLiteral("afile/config")).toLocal8Bit());
    const QString program = at(QStringLiteral("afile/portlook"));
    IniFile ini = openSettingsFile(program);
    // With nowhere writable, the path beside the program is kept, and the refusal comes only at
    // the first write.
    EXPECT_EQ(ini.fileName(), at(QStringLiteral("afile/portlook.INI")));
    try {
        ini.writeInteger("Form", "Top", 1);
        FAIL() << "write not refused";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(e.message(), ansi("写 ") + fromQString(ini.fileName()) + ansi(" 失败"));
    }
}
