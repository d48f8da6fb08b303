#include "ui/application.h"

#include "ui/align.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QWidget>
#include <optional>

namespace platform::ui {

namespace {

std::optional<AnsiString>& storedTitle() {
    static std::optional<AnsiString> title;
    return title;
}

// Installed families by character, best first; the first one present wins.
const QStringList& candidates(const QString& family) {
    static const QStringList cjk{"SimSun",
                                 "NSimSun",
                                 "WenQuanYi Zen Hei",
                                 "Noto Sans CJK SC",
                                 "Noto Serif CJK SC",
                                 "AR PL UMing CN",
                                 "Droid Sans Fallback"};
    static const QStringList cjkTraditional{
        "PMingLiU",       "MingLiU",          "WenQuanYi Zen Hei",  "Noto Sans CJK TC",
        "AR PL UMing TW", "Noto Sans CJK SC", "Droid Sans Fallback"};
    static const QStringList sans{"Liberation Sans", "DejaVu Sans", "FreeSans", "Noto Sans"};
    static const QStringList serif{"Liberation Serif", "DejaVu Serif", "FreeSerif", "Noto Serif"};
    static const QStringList fixed{"Liberation Mono", "DejaVu Sans Mono", "FreeMono", "Noto Mono"};
    static const QStringList simplified{QString::fromUtf8("宋体"),
                                        QString::fromUtf8("新宋体"),
                                        QString::fromUtf8("黑体"),
                                        QString::fromUtf8("楷体"),
                                        "SimSun",
                                        "NSimSun",
                                        "SimHei",
                                        "KaiTi",
                                        "FangSong"};
    static const QStringList traditional{QString::fromUtf8("新細明體"),
                                         QString::fromUtf8("細明體"),
                                         QString::fromUtf8("標楷體"),
                                         "PMingLiU",
                                         "MingLiU",
                                         "DFKai-SB"};
    static const QStringList serifNames{"Times New Roman", "Times", "MS Serif", "Georgia"};
    static const QStringList fixedNames{"Courier New", "Courier",        "Fixedsys",
                                        "Terminal",    "Lucida Console", "Consolas"};
    if (simplified.contains(family, Qt::CaseInsensitive))
        return cjk;
    if (traditional.contains(family, Qt::CaseInsensitive))
        return cjkTraditional;
    if (serifNames.contains(family, Qt::CaseInsensitive))
        return serif;
    if (fixedNames.contains(family, Qt::CaseInsensitive))
        return fixed;
    return sans; // "MS Sans Serif", "Tahoma", "Arial", and anything else
}

QString installedFamily(const QString& family) {
    const QStringList installed = QFontDatabase::families();
    if (installed.contains(family, Qt::CaseInsensitive))
        return family;
    for (const QString& c : candidates(family))
        if (installed.contains(c, Qt::CaseInsensitive))
            return c;
    return {};
}

} // namespace

void setApplicationTitle(const AnsiString& title) {
    storedTitle() = title;
}

AnsiString applicationTitle() {
    if (storedTitle())
        return *storedTitle();
    const QString path = QCoreApplication::applicationFilePath();
    return fromQString(QFileInfo(path).completeBaseName());
}

void processMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QFont framesFont(const AnsiString& family, int pixelHeight, bool bold) {
    const QString wanted = toQString(family);
    QFont font;
    const QString present = installedFamily(wanted);
    if (present.isEmpty()) {
        font.setFamily(wanted);
        font.setStyleHint(QFont::SansSerif);
    } else {
        font.setFamily(present);
    }
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    font.setBold(bold);
    return font;
}

void place(QWidget* w, int x, int y, int width, int height) {
    w->setGeometry(x, y, width, height);
    realign(w); // its aligned children, before a hidden window shows
}

void place(QWidget* w, int x, int y) {
    w->move(x, y);
    w->resize(w->sizeHint());
}

} // namespace platform::ui
