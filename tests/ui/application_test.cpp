// The application title's default, fonts, and placing a control.
#include "ui/application.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <gtest/gtest.h>

using namespace platform::ui;
using platform::ansi;

TEST(Application, DefaultTitleIsTheProgramFileName) {
    // The title falls back to the file name of the running executable, which here is the test
    // binary.
    EXPECT_EQ(applicationTitle(), "ui_tests");
}

TEST(Application, DesignFontsMapToInstalledFamiliesAtTheirPixelHeight) {
    struct Case {
        platform::AnsiString family;
        int pixels;
        bool bold;
    };
    const Case cases[] = {{ansi("宋体"), 12, false},
                          {"MS Sans Serif", 13, true},
                          {"Tahoma", 11, false},
                          {"Times New Roman", 15, false}};
    const QStringList installed = QFontDatabase::families();
    for (const Case& c : cases) {
        // Whatever family name is asked for, the font that comes back must name an installed
        // family and keep the requested pixel size and weight.
        const QFont f = framesFont(c.family, c.pixels, c.bold);
        EXPECT_EQ(f.pixelSize(), c.pixels);
        EXPECT_EQ(f.bold(), c.bold);
        EXPECT_TRUE(installed.contains(f.family(), Qt::CaseInsensitive))
            << f.family().toStdString();
    }
    // A Chinese design font must be able to draw Chinese.
    const QFont song = framesFont(ansi("宋体"), 12);
    EXPECT_TRUE(
        QFontDatabase::writingSystems(song.family()).contains(QFontDatabase::SimplifiedChinese))
        << song.family().toStdString();
}

TEST(Application, PlaceSetsTheDesignRectangle) {
    QWidget parent;
    auto* label = new QLabel("abc", &parent);
    place(label, 8, 16, 60, 20);
    EXPECT_EQ(label->geometry(), QRect(8, 16, 60, 20));
    // With no size given, place moves the control and sizes it to its sizeHint rather than keeping
    // the earlier 60 by 20.
    place(label, 3, 4);
    EXPECT_EQ(label->pos(), QPoint(3, 4));
    EXPECT_EQ(label->size(), label->sizeHint());
}
