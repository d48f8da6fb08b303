/*
 * Tests IniFile, a profile reader and writer, against files built byte for byte in a fresh
 * temporary folder per test. The fixture's store and stored helpers write and read raw bytes, so
 * each expectation compares exact text, including CR LF or LF line ends. The read tests show that
 * lookups ignore letter case and surrounding spaces, that the first match wins and that anything
 * missing or unparsable gives the caller's default. The write tests show that a key is replaced
 * where it stands or added at the end of its section. They also show that a refused write raises
 * IniWriteError naming the full path and leaves the old file byte for byte as it was.
 */
#include "profile/inifile.h"

#include "ordinaryuser.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform;

namespace {

// Each test gets its own QTemporaryDir, which is deleted with its contents when the fixture is
// destroyed.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("portlook.INI")) const {
        return m_dir.filePath(name);
    }
    // WriteOnly truncates, so each call replaces the whole file. On a failed open, ASSERT_TRUE
    // returns from this helper only, not from the test.
    void store(const std::string& text, const QString& name = QStringLiteral("portlook.INI")) {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
    }
    // Returns "<missing>" when the file cannot be opened, so an absent file differs from an empty
    // one.
    std::string stored(const QString& name = QStringLiteral("portlook.INI")) const {
        QFile file(path(name));
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        const QByteArray bytes = file.readAll();
        return std::string(bytes.constData(), std::size_t(bytes.size()));
    }
    // The exact message that IniWriteError must carry for a refused write to this path.
    static AnsiString refusal(const QString& path) {
        return ansi("写 ") + fromQString(path) + ansi(" 失败");
    }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(IniFileTest, MissingFileSectionOrKeyReadsAsTheDefault) {
    IniFile missing(path());
    EXPECT_EQ(missing.readString("Form", "Caption", ansi("串口通讯控制器")),
              ansi("串口通讯控制器"));
    EXPECT_EQ(missing.readInteger("Form", "Top", 100), 100);
    EXPECT_TRUE(missing.readBool("parameter", "Clear", true));
    EXPECT_EQ(stored(), "<missing>"); // reading creates nothing

    store("[Form]\r\nTop=5\r\nCaption=\r\n");
    IniFile ini(path());
    EXPECT_EQ(ini.readInteger("parameter", "Top", 100), 100); // missing section
    EXPECT_EQ(ini.readInteger("Form", "Left", 100), 100);     // missing key
    EXPECT_EQ(ini.readString("Form", "Caption", "x"), "");    // present but empty
    EXPECT_EQ(ini.readInteger("Form", "Caption", 7), 7);      // empty is not a number
}

// Table-driven: each case rewrites the file and reads through a new IniFile, so no earlier case
// can leak into a later one.
TEST_F(IniFileTest, ReadsByTheProfileRules) {
    struct Case {
        std::string file;
        const char* section;
        const char* key;
        std::string expected;
    };
    const Case cases[] = {
        {"[PARAMETER]\nhexsend=1\n", "parameter", "hexSend", "1"},
        {"  [ parameter ]  \r\n   hexSend   =   on  \r\n", "parameter", "hexSend", "on"},
        {"[p]\nk=first\nk=second\n", "p", "k", "first"},
        {"[p]\nk=first\n[p]\nk=second\n", "p", "k", "first"},
        {"[p]\nno equals sign\nk=v\n", "p", "no equals sign", "<default>"},
        {"k=v\n[p]\n", "p", "k", "<default>"}, // keys before any section belong to none
        {"[q]\nk=v\n[p]\nj=w\n", "p", "k", "<default>"},
        {"[p]\nk=a=b\n", "p", "k", "a=b"},
        {"[p]\nk=\"quoted  \"\n", "p", "k", "quoted  "},
        {"[p]\nk='x'\n", "p", "k", "x"},
        {"[p]\nk=\"half\n", "p", "k", "\"half"},
        {"[p]\nk=v", "p", "k", "v"}, // last line without a line end
        {"[p]\r\nk=\xB4\xAE\xBF\xDA\r\n", "p", "k", "\xB4\xAE\xBF\xDA"},
        // The trail byte 0x41 of a double-byte name is not the letter A.
        {"[\xB4\x41]\nk=v\n", "\xB4\x61", "k", "<default>"},
        {"[\xB4\x41]\nk=v\n", "\xB4\x41", "K", "v"},
        {"[\xB4\x5D]\nk=v\n", "\xB4\x5D", "k", "v"}, // a trail byte that is ']'
    };
    // SCOPED_TRACE prints the file text of the failing case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        store(c.file);
        EXPECT_EQ(IniFile(path()).readString(c.section, c.key, "<default>"), c.expected);
    }
}

// Values that look odd but are stored as they are here.
TEST_F(IniFileTest, OddStoredValues) {
    store("[parameter]\r\nA=true\r\nB=2\r\nC=0x1\r\nD=0\r\nInterval= 250\r\nE=abc\r\n"
          "F=0x1F4\r\nG=-1\r\nH=99999999999\r\n");
    IniFile ini(path());
    // "true" is not a number, so A gives back whichever default is passed.
    EXPECT_TRUE(ini.readBool("parameter", "A", true));
    EXPECT_FALSE(ini.readBool("parameter", "A", false));
    // Any nonzero number reads as true, and so does the hex form "0x1".
    EXPECT_TRUE(ini.readBool("parameter", "B", false));
    EXPECT_TRUE(ini.readBool("parameter", "C", false));
    EXPECT_FALSE(ini.readBool("parameter", "D", true));
    EXPECT_EQ(ini.readInteger("parameter", "Interval", 1000), 250);
    EXPECT_EQ(ini.readInteger("parameter", "E", 1000), 1000);
    // Hex is accepted: 0x1F4 = 1*256 + 15*16 + 4 = 500.
    EXPECT_EQ(ini.readInteger("parameter", "F", 1000), 500);
    EXPECT_EQ(ini.readInteger("parameter", "G", 0), -1);
    // 99999999999 does not fit in an int, so the default is returned.
    EXPECT_EQ(ini.readInteger("parameter", "H", 1000), 1000);
}

// A 5000-byte value comes back as only its first 2047 bytes.
TEST_F(IniFileTest, LongValuesAreCutTo2047Bytes) {
    const std::string value(5000, 'v');
    IniFile ini(path());
    ini.writeString("Form", "Caption", value);
    EXPECT_EQ(ini.readString("Form", "Caption", ""), value.substr(0, 2047));
}

// With no file to start from, sections appear in the order first written. A blank line goes before
// each later section, lines end in CR LF, and bools are stored as 0 or 1.
TEST_F(IniFileTest, WritesFromNothingMakeSectionsInOrder) {
    IniFile ini(path());
    ini.writeInteger("Form", "Top", 100);
    ini.writeInteger("Form", "Left", -20);
    ini.writeString("Form", "Caption", ansi("串口通讯控制器"));
    ini.writeBool("parameter", "InitMax", false);
    ini.writeBool("parameter", "HexGet", true);
    ini.close();
    EXPECT_EQ(stored(), "[Form]\r\nTop=100\r\nLeft=-20\r\nCaption=" + ansi("串口通讯控制器") +
                            "\r\n\r\n[parameter]\r\nInitMax=0\r\nHexGet=1\r\n");
    // The lookup is made in lower case after close, which shows that reading still works and
    // ignores case.
    EXPECT_EQ(ini.readString("form", "caption", ""), ansi("串口通讯控制器"));
    // Nothing else is left in the folder: no temporary file.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("portlook.INI")});
}

// The existing file uses LF, and the written lines follow it. "Top = 5" becomes "Top=7", and the
// key takes the spelling used in the write call ("hexSend"). The header "[PARAMETER]" keeps its
// stored case. New keys go after a section's last key, before its blank line. Z=z, which had no
// line end, gains one.
TEST_F(IniFileTest, WritesReplaceInPlaceAndAddAtTheEndOfTheSection) {
    store("; kept as it is\n[Form]\nTop = 5\nOther=x\n\n[PARAMETER]\nhexsend=0\nZ=z");
    IniFile ini(path());
    ini.writeInteger("Form", "Top", 7);
    ini.writeString("Form", "Caption", "c");
    ini.writeBool("parameter", "hexSend", true);
    ini.writeInteger("parameter", "Interval", 250);
    ini.writeString("New", "k", "v");
    EXPECT_EQ(stored(), "; kept as it is\n[Form]\nTop=7\nOther=x\nCaption=c\n\n[PARAMETER]\n"
                        "hexSend=1\nZ=z\nInterval=250\n\n[New]\nk=v\n");
}

// Both targets fail each time, whatever the user.
TEST_F(IniFileTest, RefusedWriteRaisesWithTheFullPathAndKeepsTheFile) {
    // A folder in the way, and a path whose parent is a regular file: both
    // refused even for root.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("folder.INI")));
    store("not a folder", QStringLiteral("plain"));
    for (const QString& target :
         {path(QStringLiteral("folder.INI")), path(QStringLiteral("plain/portlook.INI"))}) {
        SCOPED_TRACE(target.toStdString());
        IniFile ini(target);
        try {
            ini.writeInteger("Form", "Top", 1);
            FAIL() << "write not refused";
        } catch (const IniWriteError& e) {
            EXPECT_EQ(e.message(), refusal(target));
        }
        // A refused write leaves nothing behind in memory either: the default still comes back.
        EXPECT_EQ(ini.readInteger("Form", "Top", 100), 100);
    }
    EXPECT_EQ(stored(QStringLiteral("plain")), "not a folder");
    // A relative name is reported with its full path.
    const QString cwd = QDir::currentPath();
    // A relative name is resolved against the current folder.
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    try {
        IniFile(QStringLiteral("plain/x.INI")).writeString("a", "b", "c");
        // ADD_FAILURE, unlike FAIL, does not return, so the current folder is still restored
        // below.
        ADD_FAILURE() << "write not refused";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(e.message(), refusal(path(QStringLiteral("plain/x.INI"))));
    }
    QDir::setCurrent(cwd);
}

// The old file is about 2.4 KB, far over the 64-byte limit set in the child.
TEST_F(IniFileTest, AWriteThatRunsOutOfSpaceIsRefusedAndLeavesTheOldFileWhole) {
    std::string old = "[Form]\r\nTop=100\r\n[parameter]\r\n";
    for (int i = 0; i < 200; ++i)
        old += "Key" + std::to_string(i) + "=value\r\n";
    store(old);
    // A file size limit below the file's size fails the writes as a full disk
    // does; in a child, so the limit stays there.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // With SIGXFSZ ignored, writing past the limit makes write return an error instead of
        // killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            // The child's exit code records the result: 0 means the right message, 1 means other
            // text and 2 means no exception. _exit skips gtest's exit-time handlers in the child.
            IniFile(path()).writeInteger("Form", "Top", 5);
        } catch (const IniWriteError& e) {
            ::_exit(e.message() == refusal(path()) ? 0 : 1);
        }
        ::_exit(2);
    }
    int status = -1;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: other text, 2: reported as written";
    EXPECT_EQ(stored(), old);
    // A refused write leaves no other file in the folder.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"portlook.INI"});
}

TEST_F(IniFileTest, ReadOnlyFileRefusesAndReadOnlyFolderIsWrittenInPlace) {
    store("[Form]\r\nTop=5\r\n");
    // Root ignores permission bits, so these checks run through profiletest::asOrdinaryUser.
    profiletest::asOrdinaryUser(m_dir.path(), [&] {
        QFile::setPermissions(path(), QFile::ReadOwner);
        IniFile ini(path());
        EXPECT_THROW(ini.writeInteger("Form", "Top", 1), IniWriteError);
        EXPECT_EQ(stored(), "[Form]\r\nTop=5\r\n");

        QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner);
        // With the folder read-only, no new file can be created in it. The write below must
        // therefore change the existing file itself.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        ini.writeInteger("Form", "Top", 1);
        // Write permission is given back so the temporary folder can be removed.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(stored(), "[Form]\r\nTop=1\r\n");
    });
}
