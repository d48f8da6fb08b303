#include "fonts/fonts.h"

#include <QCoreApplication>
#include <QFont>
#include <QFontDatabase>

#include <vector>

namespace platform::fonts {

namespace {

struct Faces {
    std::vector<const char*> design;
    QStringList standIns;
};

// The Song faces of Simplified and Traditional Chinese: AR PL UMing has the
// half-width Latin of SimSun and MingLiU, WenQuanYi Zen Hei is wider.
const QStringList kSong{"AR PL UMing CN", "AR PL UMing TW", "WenQuanYi Zen Hei",
                        "Droid Sans Fallback"};
const QStringList kMing{"AR PL UMing TW", "AR PL UMing CN", "WenQuanYi Zen Hei",
                        "Droid Sans Fallback"};
// Liberation has the widths of Arial, Times New Roman and Courier New. MS Sans
// Serif, the bitmap face of dialogs, is closest to Arial's widths among the
// faces at hand (DejaVu Sans runs some 10 % wider).
const QStringList kSans = QStringList{"Liberation Sans", "DejaVu Sans"} + kSong;
const QStringList kSerif = QStringList{"Liberation Serif", "DejaVu Serif"} + kSong;
const QStringList kFixed = QStringList{"Liberation Mono", "DejaVu Sans Mono"} + kSong;

const std::vector<Faces>& table() {
    static const std::vector<Faces> faces{
        {{"宋体", "新宋体", "SimSun", "NSimSun", "楷体", "KaiTi", "仿宋", "FangSong"}, kSong},
        {{"黑体", "SimHei"},
         QStringList{"WenQuanYi Zen Hei", "AR PL UMing CN", "Droid Sans Fallback"}},
        {{"新細明體", "細明體", "標楷體", "PMingLiU", "MingLiU", "DFKai-SB"}, kMing},
        {{"Times New Roman", "Times", "MS Serif", "Georgia"}, kSerif},
        {{"Courier New", "Courier", "Fixedsys", "Terminal", "Lucida Console", "Consolas"}, kFixed},
        {{"MS Sans Serif", "Microsoft Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma",
          "Arial", "Verdana"},
         kSans},
    };
    return faces;
}

const QStringList& standInsOf(const QString& designFace) {
    for (const Faces& f : table())
        for (const char* name : f.design)
            if (designFace.compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
                return f.standIns;
    return kSans; // any other face
}

QStringList installedAmong(const QStringList& faces, const QStringList& installed) {
    QStringList present;
    for (const QString& face : faces)
        if (installed.contains(face, Qt::CaseInsensitive))
            present << face;
    return present;
}

} // namespace

QStringList installedStandIns(const QString& designFace) {
    return installedAmong(standInsOf(designFace), QFontDatabase::families());
}

void installFontSubstitutions() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (const Faces& f : table())
        for (const char* name : f.design)
            QFont::insertSubstitutions(QString::fromUtf8(name), f.standIns);
}

QString designFace(const QFont& font) {
    const QStringList families = font.families();
    if (families.isEmpty())
        return font.family();
    const QStringList installed = QFontDatabase::families();
    for (const Faces& f : table())
        if (installedAmong(f.standIns, installed) == families)
            return QString::fromUtf8(f.design.front());
    return font.family();
}

// At start, before any window is built.
Q_COREAPP_STARTUP_FUNCTION(installFontSubstitutions)

} // namespace platform::fonts
