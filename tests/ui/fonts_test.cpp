// The design faces are drawn in their closest installed faces.
#include "fonts/fonts.h"
#include "ui/application.h"

#include <QFont>
#include <QFontInfo>
#include <gtest/gtest.h>

using platform::ansi;
using platform::ui::framesFont;

TEST(Fonts, EachDesignFaceIsDrawnInItsMetricTwinWithTheSongFaceForChinese) {
    struct Case {
        const char* design;
        const char* drawnIn;
    };
    const Case cases[] = {{"宋体", "AR PL UMing CN"},
                          {"新細明體", "AR PL UMing TW"},
                          {"Times New Roman", "Liberation Serif"},
                          {"MS Sans Serif", "Liberation Sans"},
                          {"Tahoma", "Liberation Sans"},
                          {"Courier New", "Liberation Mono"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.design);
        const QFont f = framesFont(ansi(c.design), 15);
        EXPECT_EQ(QFontInfo(f).family(), c.drawnIn);
        // Chinese in a Latin face comes from the Song face, as the system linked it.
        EXPECT_TRUE(f.families().contains("AR PL UMing CN"));
        // A font named by its design face anywhere resolves the same way.
        QFont named(QString::fromUtf8(c.design));
        named.setPixelSize(15);
        EXPECT_EQ(QFontInfo(named).family(), c.drawnIn);
    }
}

// A font of stand-ins names the design face it stands in for (the first of
// its line of the table); a font named by any face names that face.
TEST(Fonts, StandInsNameTheDesignFaceTheyStandInFor) {
    const struct {
        const char* design;
        const char* named;
    } cases[] = {{"宋体", "宋体"},
                 {"SimSun", "宋体"},
                 {"新細明體", "新細明體"},
                 {"Times New Roman", "Times New Roman"},
                 {"MS Sans Serif", "MS Sans Serif"},
                 {"Tahoma", "MS Sans Serif"},
                 {"Courier New", "Courier New"}};
    for (const auto& c : cases)
        EXPECT_EQ(platform::fonts::designFace(framesFont(ansi(c.design), 12)),
                  QString::fromUtf8(c.named))
            << c.design;
    for (const char* face : {"宋体", "AR PL UMing CN", "Liberation Sans"})
        EXPECT_EQ(platform::fonts::designFace(QFont(QString::fromUtf8(face))),
                  QString::fromUtf8(face));
}
