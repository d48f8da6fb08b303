#include "ui/application.h"

#include "fonts/fonts.h"
#include "ui/align.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>
#include <optional>

namespace platform::ui {

namespace {

std::optional<AnsiString>& storedTitle() {
    static std::optional<AnsiString> title;
    return title;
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
    fonts::installFontSubstitutions();
    const QString wanted = toQString(family);
    QFont font;
    const QStringList present = fonts::installedStandIns(wanted);
    if (present.isEmpty()) {
        font.setFamily(wanted);
        font.setStyleHint(QFont::SansSerif);
    } else {
        // The first draws what it can; the Song face after it draws the Chinese.
        font.setFamilies(present);
    }
    if (pixelHeight > 0)
        font.setPixelSize(pixelHeight);
    font.setBold(bold);
    // Whole-pixel advances, as the system drew text when the dialog units and
    // the layouts were measured.
    font.setHintingPreference(QFont::PreferFullHinting);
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
