#include "portlook/windowsettings.h"

#include "portlook/settingskeys.h"
#include "ui/form.h"

#include <QComboBox>

namespace portlook {

void selectStoredItem(QComboBox* box, std::int32_t index) {
    if (index == -1)
        return;
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

void readWindowState(platform::IniFile& ini, platform::ui::Form& form) {
    const bool maximized =
        ini.readBool(kInitMaxKey.section, kInitMaxKey.name,
                     ini.readBool(kSectionForm, kInitMaxKey.name, kInitMaxKey.defaultNumber != 0));
    form.setWindowState(maximized ? (form.windowState() | Qt::WindowMaximized)
                                  : (form.windowState() & ~Qt::WindowMaximized));
}

void writeWindowBounds(platform::IniFile& ini, const platform::ui::Form& form) {
    const QRect outer = form.outerBounds();
    ini.writeInteger(kSectionForm, "Top", outer.top());
    ini.writeInteger(kSectionForm, "Left", outer.left());
    ini.writeInteger(kSectionForm, "Width", outer.width());
    ini.writeInteger(kSectionForm, "Height", outer.height());
    ini.writeString(kSectionForm, "Caption", form.caption());
    ini.writeBool(kInitMaxKey.section, kInitMaxKey.name, form.isMaximized());
}

} // namespace portlook
