// Loading and saving: RTF and plain text, foreign files, errors and failing saves.
#include "fixture.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace richedit_test;
using platform::ansi;
using platform::RichEdit;

TEST_F(View, SavesRtfHeaderFirstAndLoadsItBack) {
    view.setText(ansi("第1个参数=4660\r\n{braces} \\ and tab\there"));
    QTextCursor c(view.document());
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    // Only the first character is bolded, so the check below can look at the first fragment alone.
    c.mergeCharFormat(bold);
    const QString path = dir.filePath("view.txt");
    view.saveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    // The header must open the file; the next check finds the character as escaped code-page
    // bytes, not as a Unicode escape.
    EXPECT_TRUE(data.startsWith("{\\rtf1\\ansi\\ansicpg936")) << data.constData();
    EXPECT_TRUE(data.contains("\\'b5\\'da")) << "第 as code-page 936 bytes";

    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), view.text());
    EXPECT_TRUE(QTextCursor(loaded.document()->begin())
                    .block()
                    .begin()
                    .fragment()
                    .charFormat()
                    .fontWeight() >= QFont::Bold);
}

TEST_F(View, LoadsForeignRtfAndPlainText) {
    struct Case {
        QByteArray content;
        std::string text;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
         "{\\*\\generator Writer;}\\pard\\f0 \\'d6\\'d0 A\\b B\\b0\\par\r\n\\u8364? x}",
         ansi("中 AB\r\n€ x")},
        {"{\\rtf1{\\info{\\title skipped}}a\\tab b\\par}", "a\tb\r\n"},
        {"{\\rtf1 unbalanced {\\b group", "unbalanced group"},
        {"plain \xd6\xd0\r\nsecond\nthird", ansi("plain 中\r\nsecond\r\nthird")},
    };
    for (const Case& c : cases) {
        QFile file(dir.filePath("in.rtf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        view.loadFromFile(file.fileName());
        EXPECT_EQ(view.text(), c.text) << c.content.constData();
    }
}

TEST_F(View, FileErrorsCarryTheFrameworkTexts) {
    view.setText("kept");
    const QString missing = dir.filePath("missing.rtf");
    try {
        view.loadFromFile(missing);
        FAIL() << "no error";
    } catch (const platform::FileOpenError& e) {
        EXPECT_EQ(e.message(), ansi("不能打开文件 ") + missing.toStdString());
    }
    // A failed load leaves the view's text as it was.
    EXPECT_EQ(view.text(), "kept");
    const QString uncreatable = dir.filePath("no/such/folder/out.txt");
    try {
        view.saveToFile(uncreatable);
        FAIL() << "no error";
    } catch (const platform::FileCreateError& e) {
        EXPECT_EQ(e.message(), ansi("不能创建文件 ") + uncreatable.toStdString());
    }
    // /dev/full opens but fails every write for lack of space, so this is a stream error rather
    // than a create error.
    if (QFile::exists("/dev/full")) {
        EXPECT_THROW(view.saveToFile("/dev/full"), platform::StreamError);
    }
}

struct Files : View {
    // Returns the full path so it can be passed straight to loadFromFile.
    QString write(const QByteArray& content, const QString& name = QStringLiteral("in.rtf")) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        return file.fileName();
    }
    QByteArray read(const QString& name) {
        QFile file(dir.filePath(name));
        // A marker instead of empty data, so a missing file cannot compare equal to an empty
        // expectation.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

// Runs body in a child process and returns its exit code, so that limits and
// identities set there do not touch the test.
int inChild(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 100;
        // 101 marks an exception that escaped body; the child then leaves by _exit, running no
        // destructors, exit handlers or test teardown of its copy of the parent.
        try {
            code = body();
        } catch (...) {
            code = 101;
        }
        ::_exit(code);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal reports -1, which no exit status can be.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Files, ALongLoadedLineComesOutWholeAndWrapsAsOneParagraphWould) {
    std::string packed, blanks, chinese;
    // 400 rounds give 3200 characters without blanks, 3600 in blank-separated pairs, and a Chinese
    // parameter text every fourth round, 100 in all.
    for (int i = 0; i < 400; ++i) {
        packed += i % 2 ? "01234567" : "89ABCDEF";
        blanks += "01 03 7E ";
        chinese += i % 4 ? "" : ansi("第1个参数=4660;");
    }
    const std::string shapes[] = {packed, blanks, chinese + "\r\n" + packed + "\r\n"};
    for (const std::string& text : shapes) {
        SCOPED_TRACE(text.substr(0, 20));
        view.loadFromFile(write(QByteArray::fromStdString(text), "in.txt"));
        EXPECT_EQ(view.text(), text);
        // More than two paragraphs shows the one loaded line was broken, yet text() returns it
        // unbroken.
        EXPECT_GT(view.document()->blockCount(), 2) << "broken into paragraphs";
        RichEdit whole;
        showAsTheView(whole);
        whole.setText(text);
        EXPECT_EQ(visualLines(view), visualLines(whole));
        EXPECT_EQ(view.lineCount(), whole.lineCount());
        // Saved and loaded again, the break points are no line breaks.
        const QString saved = dir.filePath("saved.rtf");
        view.saveToFile(saved);
        // Only real line ends are saved as \par: a single long line gives none, and the third
        // shape, with two line ends, gives two, as whole's three paragraphs do.
        EXPECT_EQ(QByteArray(read("saved.rtf")).count("\\par\r\n"),
                  static_cast<qsizetype>(whole.document()->blockCount() - 1));
        RichEdit loaded;
        loaded.loadFromFile(saved);
        EXPECT_EQ(loaded.text(), text);
    }

    // Format runs of one long paragraph wrap as they would unbroken.
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fnil Sans;}}\\pard ";
    RichEdit whole;
    showAsTheView(whole);
    QTextCursor c(whole.document());
    c.beginEditBlock();
    std::string expected;
    for (int i = 0; i < 1500; ++i) {
        // Sizes cycle through 8, 12, 16, 20 and 24 points; \fs counts half points, so i = 1 gives
        // \fs24. The blank before 7E only ends the control word. Every third run is bold and every
        // seventh ends in a blank, as in whole's runs.
        const int size = 8 + i % 5 * 4;
        rtf += "\\fs" + QByteArray::number(size * 2) + (i % 3 ? "\\b0" : "\\b") + " 7E" +
               QByteArray(i % 7 ? "" : " ");
        QTextCharFormat f;
        f.setFontPointSize(size);
        f.setFontWeight(i % 3 ? QFont::Normal : QFont::Bold);
        c.insertText(i % 7 ? "7E" : "7E ", f);
        expected += i % 7 ? "7E" : "7E ";
    }
    c.endEditBlock();
    view.loadFromFile(write(rtf + "}"));
    EXPECT_EQ(view.text(), expected);
    EXPECT_GT(view.document()->blockCount(), 3);
    EXPECT_EQ(visualLines(view), visualLines(whole));
}

TEST_F(Files, BinaryDataInRtfIsSkippedNotReadAsText) {
    struct Case {
        QByteArray content;
        std::string text;
    };
    // The first case's length is given as 21 because of its NUL byte: 14 bytes up to \bin5, five
    // bytes of data, then B}. Braces inside data close no group, a count past the end stops the
    // text, and a negative count skips nothing.
    const Case cases[] = {
        {QByteArray("{\\rtf1 A\\bin5 {\\}\0\xff"
                    "B}",
                    21),
         "AB"},
        {"{\\rtf1 A{\\*\\shppict{\\pict\\bin4 }}{\\}}B}", "AB"},
        // After a Unicode escape the binary data is the one skipped character.
        {"{\\rtf1 \\u8364\\bin2 xyB}", ansi("€B")},
        {"{\\rtf1 A\\bin99 xyz", "A"},
        {"{\\rtf1 A\\bin-3 B}", "AB"},
    };
    for (const Case& c : cases) {
        view.loadFromFile(write(c.content));
        EXPECT_EQ(view.text(), c.text) << c.content.constData();
    }
}

TEST_F(Files, FontsAreFoundByTheirIndexWithTheirCodePages) {
    view.loadFromFile(
        write("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f7\\fcharset0 Alpha;}{\\f3\\fcharset136 Beta;}"
              "{\\f7\\fcharset134 Gamma;}}\\f3 \\'a4\\'a4\\f7 \\'d6\\'d0\\f9 x}"));
    EXPECT_EQ(view.text(), ansi("中中x"));
    const QTextBlock block = view.document()->begin();
    QStringList families;
    // Adjacent text in one format forms one fragment, so x, under the unknown \f9, joins the Gamma
    // run.
    for (auto it = block.begin(); !it.atEnd(); ++it)
        families << it.fragment().charFormat().fontFamilies().toStringList().join(',');
    // The later entry of an index replaces the earlier; an unknown index
    // keeps the font.
    EXPECT_EQ(families, (QStringList{"Beta", "Gamma"}));
}

// A saved view names the face its text is in, the one the window was
// designed with, and leaves it to each reader to find what stands in for it
// there; read back here, it is drawn in the same face as before.
TEST_F(Files, ASavedViewNamesTheFaceItsTextIsInNotTheOneThatStandsInForIt) {
    const QFont song = platform::ui::framesFont(ansi("宋体"), 12);
    view.setFont(song);
    view.appendToLastLine("7E 01 ");
    view.addLine(ansi("第1个"));
    view.saveToFile(dir.filePath("view.rtf"));
    // The expected file names the face in code-page bytes in its font table, separates the two
    // lines with \par and ends the last one without it.
    EXPECT_EQ(read("view.rtf").toStdString(),
              std::string("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                          "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\r\n"
                          "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs18 7E 01 \\par\r\n"
                          "\\'b5\\'da1\\'b8\\'f6\r\n}\r\n"));
    RichEdit loaded;
    loaded.loadFromFile(dir.filePath("view.rtf"));
    const QTextCharFormat format = loaded.document()->begin().begin().fragment().charFormat();
    // Compared through QFontInfo, so what counts is the face each font resolves to on this system.
    EXPECT_EQ(QFontInfo(format.font()).family(), QFontInfo(song).family());
}

TEST_F(Files, FontNamesKeepTheirUnicodeEscapesSemicolonsAndTabsThroughASave) {
    auto families = [](const RichEdit& v) {
        QStringList names;
        for (auto it = v.document()->begin().begin(); !it.atEnd(); ++it)
            names << it.fragment().charFormat().fontFamilies().toStringList().join(',');
        return names;
    };
    // A character the code page lacks is escaped, its stand-in skipped; a
    // ';' or a tab is part of the name.
    view.loadFromFile(
        write("{\\rtf1\\ansicpg936{\\fonttbl{\\f0\\fcharset134  A\\u20320?\\u-3?B\\'3bC\tD ;}"
              "{\\f1\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 x\\f1 y}"));
    const QStringList loaded{QString::fromUtf8("A你\uFFFDB;C\tD"), QString::fromUtf8("宋体")};
    EXPECT_EQ(families(view), loaded);
    view.saveToFile(dir.filePath("saved.rtf"));
    RichEdit again;
    again.loadFromFile(dir.filePath("saved.rtf"));
    EXPECT_EQ(families(again), loaded);
}

TEST_F(Files, ColoursAreFoundByTheirTableEntryAndSurviveASave) {
    // Entry 0 is the empty one before the table's first ';'.
    view.loadFromFile(write("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}"
                            "a\\cf1 b\\cf2 c\\cf0 d\\cf7 e}"));
    auto colours = [](const RichEdit& v) {
        QStringList names;
        for (auto it = v.document()->begin().begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            names << it.fragment().text() + "=" +
                         (f.hasProperty(QTextFormat::ForegroundBrush)
                              ? f.foreground().color().name()
                              : QString("auto"));
        }
        return names;
    };
    // \cf7 names no table entry and leaves the colour automatic, so d and e share one fragment.
    const QStringList loaded{"a=auto", "b=#ff0000", "c=#008000", "de=auto"};
    EXPECT_EQ(colours(view), loaded);
    view.saveToFile(dir.filePath("saved.rtf"));
    RichEdit again;
    again.loadFromFile(dir.filePath("saved.rtf"));
    EXPECT_EQ(colours(again), loaded);
}

TEST_F(Files, ASaveThatFailsLeavesTheOldFileWhole) {
    const QByteArray old = "{\\rtf1 the old content that must survive}";
    const QString path = write(old, "view.txt");
    view.setText("01 03 00 00 00 01 84 0A");
    // The file size limit makes the writes fail as a full disk does.
    const int code = inChild([&] {
        // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
        // child; 16 bytes is less than the RTF header alone.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        try {
            view.saveToFile(path);
        } catch (const platform::StreamError& e) {
            // 0 only for the expected message; 1 for another message, 2 when nothing was thrown.
            return e.message() == "Failed to Save Stream" ? 0 : 1;
        }
        return 2;
    });
    EXPECT_EQ(code, 0);
    // The limit lived only in the child, so the parent reads and checks the file freely.
    EXPECT_EQ(read("view.txt"), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"view.txt"}) << "no leftovers";

    // A save that succeeds replaces the content and keeps the permissions.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    view.saveToFile(path);
    EXPECT_TRUE(read("view.txt").startsWith("{\\rtf1\\ansi"));
    struct stat st = {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // ReadOwner, WriteOwner and ReadGroup make 0640, and that mode must survive the save.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"view.txt"});

    // Through a link the file it points to is replaced; the link stays.
    const QString link = dir.filePath("link.txt");
    ASSERT_TRUE(QFile::link(path, link));
    view.setText("through the link");
    view.saveToFile(link);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), "through the link");
    // Exactly the link and its target remain, so no other file was left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System),
              (QStringList{"link.txt", "view.txt"}));

    // A device is written in place, never replaced by a file.
    if (QFile::exists("/dev/full")) {
        EXPECT_THROW(view.saveToFile("/dev/full"), platform::StreamError);
        struct stat device = {};
        ASSERT_EQ(::stat("/dev/full", &device), 0);
        // Still a character device: the save wrote into it instead of putting a file in its place.
        EXPECT_TRUE(S_ISCHR(device.st_mode));
    }
}

TEST_F(Files, ASaveOnAFullFileSystemLeavesTheOldFileWhole) {
    const QString folder = dir.filePath("small");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/view.txt";
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "01 03 00 00 00 01 84 0A\r\n";
    view.setText(text);
    // In a mount namespace of its own, so the small file system goes with
    // the child. Where that cannot be had (no privilege; a chroot, whose /
    // is no mount point) the child says which step failed, and why.
    int why[2];
    // The pipe carries the child's reason for exit code 77 back to the parent.
    ASSERT_EQ(::pipe(why), 0);
    const int code = inChild([&] {
        ::close(why[0]);
        const QByteArray native = QFile::encodeName(folder);
        const auto refused = [&](const char* step) {
            const std::string text = std::string(step) + ": " + std::strerror(errno);
            [[maybe_unused]] const ssize_t n = ::write(why[1], text.data(), text.size());
            return 77;
        };
        if (::unshare(CLONE_NEWNS) != 0)
            return refused("unshare(CLONE_NEWNS)");
        // Made private so the mount below stays in the child's namespace and never shows outside
        // it.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return refused("making / private");
        if (::mount("tmpfs", native.constData(), "tmpfs", 0, "size=64k") != 0)
            return refused("mounting a tmpfs");
        const QByteArray old = "{\\rtf1 the old view}";
        QFile file(path);
        QFile fill(folder + "/fill");
        if (!file.open(QIODevice::WriteOnly) || file.write(old) != old.size() ||
            !fill.open(QIODevice::WriteOnly) || fill.write(QByteArray(48 * 1024, 0)) <= 0)
            return 3;
        file.close();
        fill.close();
        try {
            view.saveToFile(path);
            // 4 means the save went through although the text could not fit.
            return 4;
        } catch (const platform::StreamError& e) {
            if (e.message() != "Failed to Save Stream")
                return 5;
        }
        // 6 and 7: the old content must be intact and no file but fill and view.txt may remain.
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != old)
            return 6;
        if (QDir(folder).entryList(QDir::Files) != QStringList({"fill", "view.txt"}))
            return 7;
        // With room again the same save goes through.
        fill.remove();
        view.saveToFile(path);
        RichEdit loaded;
        loaded.loadFromFile(path);
        return loaded.text() == text ? 0 : 8;
    });
    ::close(why[1]);
    // At most 256 bytes of reason are read; a failed read counts as none.
    std::string reason(256, '\0');
    reason.resize(static_cast<std::size_t>(
        std::max<ssize_t>(0, ::read(why[0], reason.data(), reason.size()))));
    ::close(why[0]);
    // 77 comes only from refused, so only a missing privilege skips; every other nonzero code is a
    // failure.
    if (code == 77)
        GTEST_SKIP() << "no small file system can be mounted here: " << reason;
    EXPECT_EQ(code, 0);
}

TEST_F(Files, AFolderThatRefusesNewFilesIsWrittenInPlace) {
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/view.txt";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    // In Qt's flags 0x6666 is read and write for every class, mode 0666, so user 65534 may write
    // the file.
    QFile::setPermissions(path, QFileDevice::Permissions(0x6666));
    // 0x5555 is read and search for every class, mode 0555: the folder refuses new files, so the
    // save can only write into the existing one.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x5555));
    // 0x7755, mode 0755, lets user 65534 reach the locked folder through the temporary folder.
    QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7755));
    view.setText("new");
    // As a user who may write the file but not the folder.
    const int code = inChild([&] {
        // As root, gives up to gid and then uid 65534, since root's writes would ignore the
        // folder's mode.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            return 3;
        if (::access(QFile::encodeName(folder).constData(), W_OK) == 0)
            return 4; // the folder would take new files
        view.saveToFile(path);
        return 0;
    });
    // Write permission is given back so the temporary folder can be removed.
    QFile::setPermissions(folder, QFileDevice::Permissions(0x7777));
    if (code == 4)
        GTEST_SKIP() << "no user here that a folder refuses";
    EXPECT_EQ(code, 0);
    RichEdit loaded;
    loaded.loadFromFile(path);
    EXPECT_EQ(loaded.text(), "new");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"view.txt"});
}

} // namespace
