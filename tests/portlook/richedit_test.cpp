#include "richedit/richedit.h"
#include "richedit/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace {

using platform::ansi;
using platform::RichEdit;

struct View : ::testing::Test {
    View() {
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        view.resize(225, 341);
        view.show();
    }
    RichEdit view;
    QTemporaryDir dir;
};

TEST_F(View, AddLineAndAppendToLastLineBuildLinesAsTheMonitorShowsThem) {
    EXPECT_EQ(view.lineCount(), 0);
    view.appendToLastLine("01 03 ");
    EXPECT_EQ(view.lineCount(), 1);
    view.appendToLastLine("04 ");
    view.addLine("12 34 ");
    view.appendToLastLine("FF ");
    EXPECT_EQ(view.text(), "01 03 04 \r\n12 34 FF ");
    EXPECT_EQ(view.lineCount(), 2);
    // A break the user typed at the end opens no line: the append joins the
    // line before it.
    view.setText("ab\r\n");
    EXPECT_EQ(view.lineCount(), 1);
    view.appendToLastLine("c");
    EXPECT_EQ(view.line(0), "abc");
}

TEST_F(View, ALongRunningLineStaysOneLogicalLine) {
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        view.appendToLastLine("7E ");
        expected += "7E ";
    }
    view.appendToLastLine("AB");
    expected += "AB";
    EXPECT_GT(view.document()->blockCount(), 1); // cut internally
    EXPECT_EQ(view.lineCount(), 1);
    EXPECT_EQ(view.text(), expected);
    // Positions are those of the logical line, also behind the internal cuts.
    const int at = view.findText("AB", 0);
    EXPECT_EQ(at, 6000);
    view.setSelection(at, 2);
    EXPECT_EQ(view.selStart(), 6000);
    EXPECT_EQ(view.selLength(), 2);
    EXPECT_EQ(view.textCursor().selectedText(), "AB");
    view.addLine("next");
    EXPECT_EQ(view.lineCount(), 2);
    EXPECT_EQ(view.line(1), "next");
}

TEST_F(View, InternalCutsFallWhereTheViewWrapsSoTheLooksDoNotChange) {
    for (int i = 0; i < 600; ++i)
        view.appendToLastLine("7E ");
    RichEdit whole;
    whole.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    whole.resize(225, 341);
    whole.show();
    whole.setText(view.text());
    auto visualLines = [](RichEdit& v) {
        int n = 0;
        for (QTextBlock b = v.document()->begin(); b.isValid(); b = b.next()) {
            v.document()->documentLayout()->blockBoundingRect(b);
            n += b.layout()->lineCount();
        }
        return n;
    };
    EXPECT_EQ(visualLines(view), visualLines(whole));
}

TEST_F(View, SavesRtfHeaderFirstAndLoadsItBack) {
    view.setText(ansi("第1个参数=4660\r\n{braces} \\ and tab\there"));
    QTextCursor c(view.document());
    c.setPosition(0);
    c.setPosition(1, QTextCursor::KeepAnchor);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    c.mergeCharFormat(bold);
    const QString path = dir.filePath("view.txt");
    view.saveToFile(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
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
    EXPECT_EQ(view.text(), "kept");
    const QString uncreatable = dir.filePath("no/such/folder/out.txt");
    try {
        view.saveToFile(uncreatable);
        FAIL() << "no error";
    } catch (const platform::FileCreateError& e) {
        EXPECT_EQ(e.message(), ansi("不能创建文件 ") + uncreatable.toStdString());
    }
    if (QFile::exists("/dev/full")) {
        EXPECT_THROW(view.saveToFile("/dev/full"), platform::StreamError);
    }
}

} // namespace
