/*
 * Builds each console window's controls at their design place, each given an object name, and
 * carries the window's settings between the settings file and the window. readSettings sets the
 * stored rectangle, then the caption, then each control of the table in its order, and the
 * maximized state last. writeSettings writes the rectangle a maximized window comes back to, the
 * caption and "InitMax", then each control in the same table order. Because one StoredControl
 * table serves both, each key read is the key written.
 */
#include "portlook/consolewindow.h"

#include "profile/settingspath.h"
#include "text/numbers.h"
#include "ui/application.h"
#include "ui/errorbox.h"

#include <QGuiApplication>
#include <QScreen>

namespace portlook::kit {

using platform::ansi;
using platform::ui::Align;
using platform::ui::place;

QString shown(std::string_view utf8) {
    return platform::toQString(ansi(utf8));
}

QLabel* label(QWidget* parent, const char* name, std::string_view caption, int x, int y) {
    auto* l = named(new QLabel(shown(caption), parent), name);
    place(l, x, y);
    return l;
}

QCheckBox* checkBox(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w) {
    auto* box = named(new QCheckBox(shown(caption), parent), name);
    place(box, x, y, w, 17);
    return box;
}

QPushButton* button(QWidget* parent, const char* name, std::string_view caption, int x, int y,
                    int w) {
    auto* b = named(new QPushButton(shown(caption), parent), name);
    place(b, x, y, w, 25);
    return b;
}

QLineEdit* lineEdit(QWidget* parent, const char* name, const char* text, int x, int y, int w,
                    int h) {
    // The default text goes in as Latin-1, not through shown, so it is taken byte for byte and not
    // by the code page.
    auto* e = named(new QLineEdit(QString::fromLatin1(text), parent), name);
    place(e, x, y, w, h);
    return e;
}

QComboBox* comboBox(QWidget* parent, const char* name, std::initializer_list<const char*> items,
                    const char* designText, int x, int y, int w, int h) {
    auto* box = named(new QComboBox(parent), name);
    box->setEditable(true);
    // Typed text never becomes a new item, so the item indexes stored in the settings file keep
    // naming the same entries.
    box->setInsertPolicy(QComboBox::NoInsert);
    for (const char* item : items)
        box->addItem(shown(item));
    // Setting index -1 empties the edit text, so the design text has to be set after it and not
    // before.
    box->setCurrentIndex(-1);
    box->setEditText(shown(designText));
    place(box, x, y, w, h);
    return box;
}

platform::ui::Panel* panel(QWidget* parent, const char* name, Align align, int size) {
    auto* p = named(new platform::ui::Panel(parent), name);
    // Left and right panels take `size` as their width, top and bottom panels as their height, and
    // a client panel keeps its size: panel(p, "x", Align::Top, 41) is 41 pixels high.
    if (align == Align::Left || align == Align::Right)
        p->resize(size, p->height());
    else if (align != Align::Client)
        p->resize(p->width(), size);
    p->setAlign(align);
    return p;
}

platform::RichEdit* richEdit(QWidget* parent, const char* name) {
    auto* edit = named(new platform::RichEdit(parent), name);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return edit;
}

platform::ui::Lamp* lamp(QWidget* parent, const char* name, int x, int y) {
    auto* l = named(new platform::ui::Lamp(parent), name);
    l->setColor(QColor(255, 0, 0));
    place(l, x, y, 19, 19);
    return l;
}

platform::ui::StatusBar* statusBar(QWidget* parent, const char* name,
                                   std::initializer_list<int> panelWidths) {
    auto* bar = named(new platform::ui::StatusBar(parent), name);
    // Panels are added in the list's order, so the first width is panel 0, the index setPanelText
    // uses for it.
    for (int width : panelWidths)
        bar->addPanel(width);
    return bar;
}

platform::ui::Timer* timer(QWidget* parent, const char* name, int interval) {
    auto* t = named(new platform::ui::Timer(parent), name);
    t->setInterval(interval);
    return t;
}

// ------------------------------------------------------------ settings file

namespace {

constexpr std::string_view kSectionForm = "Form";
constexpr std::string_view kSectionParameter = "parameter";
// Read from "Form" as the last step, written to "parameter" after "Caption":
// see readWindowState for how the two meet.
constexpr std::string_view kInitMax = "InitMax";

// Selects the stored item: -1 keeps the design text, an index that names no
// item leaves no selection and an empty text. No handler of the box runs.
void selectStoredItem(QComboBox* box, std::int32_t index, bool minusOneKeepsDesignText) {
    // Only -1 with the flag set keeps the design text; -1 without the flag falls through to the
    // empty case below.
    if (index == -1 && minusOneKeepsDesignText)
        return;
    // Any index outside the items, for example 7 in a box of 5 items or -2, leaves no selection
    // and an empty text.
    if (index >= 0 && index < box->count()) {
        box->setCurrentIndex(index);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }
}

// The stored rectangle, set on the window in the order "Top", "Left",
// "Width", "Height"; a rectangle that does not lie on a screen (a
// hand-edited or foreign file) brings the window up on the screen instead.
void readStoredBounds(const platform::IniFile& ini, platform::ui::Form& form) {
    // A missing key takes its default, so a missing file gives the rectangle 100, 100, 500, 300.
    const std::int32_t top = ini.readInteger(kSectionForm, "Top", 100);
    const std::int32_t left = ini.readInteger(kSectionForm, "Left", 100);
    const std::int32_t width = ini.readInteger(kSectionForm, "Width", 500);
    const std::int32_t height = ini.readInteger(kSectionForm, "Height", 300);
    const QRect stored = platform::ui::Form::boundedOuter(left, top, width, height);
    form.setOuterTop(stored.top());
    form.setOuterLeft(stored.left());
    form.setOuterWidth(stored.width());
    form.setOuterHeight(stored.height());
    // The whole rectangle has to lie in one screen's available area; a window hanging half off
    // every screen is moved by keepOnScreen.
    for (const QScreen* screen : QGuiApplication::screens())
        if (screen->availableGeometry().contains(stored))
            return;
    form.keepOnScreen();
}

void readControl(const platform::IniFile& ini, const StoredControl& stored) {
    if (auto* const* box = std::get_if<QCheckBox*>(&stored.control)) {
        (*box)->setChecked(ini.readBool(kSectionParameter, stored.key, stored.defaultValue != 0));
        return;
    }
    const std::int32_t value = ini.readInteger(kSectionParameter, stored.key, stored.defaultValue);
    // An edit box shows the stored number as its text, so a stored 1000 reads back as "1000".
    if (auto* const* edit = std::get_if<QLineEdit*>(&stored.control))
        (*edit)->setText(platform::toQString(platform::intToStr(value)));
    else
        selectStoredItem(std::get<QComboBox*>(stored.control), value,
                         stored.minusOneKeepsDesignText);
}

// "InitMax" lives in "parameter", where every file the program wrote holds
// it; a hand-made "Form" entry still counts when "parameter" has none.
void readWindowState(const platform::IniFile& ini, platform::ui::Form& form) {
    // The "parameter" entry wins; the "Form" entry only serves as its default, and false is the
    // default when neither exists.
    const bool maximized =
        ini.readBool(kSectionParameter, kInitMax, ini.readBool(kSectionForm, kInitMax, false));
    // Only the maximized flag is set or cleared; any other state bits of the window stay as they
    // are.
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
    // Written to "parameter", where readWindowState looks first, so any "Form" entry is shadowed
    // from then on.
    ini.writeBool(kSectionParameter, kInitMax, form.isMaximized());
}

void writeControl(platform::IniFile& ini, const StoredControl& stored) {
    if (auto* const* box = std::get_if<QCheckBox*>(&stored.control))
        ini.writeBool(kSectionParameter, stored.key, (*box)->isChecked());
    else if (auto* const* edit = std::get_if<QLineEdit*>(&stored.control))
        ini.writeInteger(kSectionParameter, stored.key,
                         platform::strToInt(platform::fromQString((*edit)->text())));
    else
        ini.writeInteger(kSectionParameter, stored.key,
                         std::get<QComboBox*>(stored.control)->currentIndex());
}

} // namespace

void readSettings(const QString& programPath, platform::ui::Form& form,
                  std::string_view defaultCaption, std::span<const StoredControl> controls) {
    const platform::IniFile ini = platform::openSettingsFile(programPath);
    readStoredBounds(ini, form);
    form.setCaption(ini.readString(kSectionForm, "Caption", defaultCaption));
    for (const StoredControl& stored : controls)
        readControl(ini, stored);
    readWindowState(ini, form);
}

void writeSettings(const QString& programPath, const platform::ui::Form& form,
                   std::span<const StoredControl> controls) {
    platform::IniFile ini = platform::openSettingsFile(programPath);
    // Only IniWriteError is caught here; any other exception leaves writeSettings for the caller.
    try {
        writeWindowBounds(ini, form);
        for (const StoredControl& stored : controls)
            writeControl(ini, stored);
    } catch (const platform::IniWriteError& e) {
        platform::ui::showErrorBox(e);
    }
}

} // namespace portlook::kit
