/*
 * Holds the settings-file steps that console windows share: selecting a stored combo item, placing
 * the window at stored bounds, restoring and saving the maximized state with bounds and caption,
 * and guarding close-time writes. selectStoredItem, setStoredBounds and readWindowState serve the
 * reading of the file. writeWindowBounds is meant to run inside writeOnClose when the window
 * closes.
 */
#include "portlook/windowsettings.h"

#include "portlook/settingskeys.h"
#include "ui/errorbox.h"
#include "ui/form.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

namespace portlook {

void selectStoredItem(QComboBox* box, std::int32_t index) {
    if (index == -1)
        return;
    // Any out-of-range index, including a negative one other than -1, clears both the selection
    // and the edit text.
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

void setStoredBounds(platform::ui::Form& form, std::int32_t top, std::int32_t left,
                     std::int32_t width, std::int32_t height) {
    // The rectangle comes from Form::boundedOuter, and its four values are then set in top, left,
    // width, height order.
    const QRect stored = platform::ui::Form::boundedOuter(left, top, width, height);
    form.setOuterTop(stored.top());
    form.setOuterLeft(stored.left());
    form.setOuterWidth(stored.width());
    form.setOuterHeight(stored.height());
    // The window stays where the file put it only when a single screen's available area holds the
    // whole rectangle. A rectangle that spans two screens also goes through keepOnScreen.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(stored))
            return;
    form.keepOnScreen();
}

void readWindowState(platform::IniFile& ini, platform::ui::Form& form) {
    const bool maximized =
        ini.readBool(kInitMaxKey.section, kInitMaxKey.name,
                     ini.readBool(kSectionForm, kInitMaxKey.name, kInitMaxKey.defaultNumber != 0));
    form.setWindowState(maximized ? (form.windowState() | Qt::WindowMaximized)
                                  : (form.windowState() & ~Qt::WindowMaximized));
}

void writeWindowBounds(platform::IniFile& ini, const platform::ui::Form& form) {
    // A maximized (or minimized) window keeps the rectangle it comes back to,
    // so it is not lost to the maximized one.
    const QRect outer = form.normalOuterBounds();
    ini.writeInteger(kSectionForm, "Top", outer.top());
    ini.writeInteger(kSectionForm, "Left", outer.left());
    ini.writeInteger(kSectionForm, "Width", outer.width());
    ini.writeInteger(kSectionForm, "Height", outer.height());
    ini.writeString(kSectionForm, "Caption", form.caption());
    ini.writeBool(kInitMaxKey.section, kInitMaxKey.name, form.isMaximized());
}

// Only IniWriteError is caught. Any other exception from the writes passes on to the caller.
void writeOnClose(const std::function<void()>& writes) {
    try {
        writes();
    } catch (const platform::IniWriteError& e) {
        platform::ui::showErrorBox(e);
    }
}

} // namespace portlook
