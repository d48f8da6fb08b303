// Every caption, label, button, check box and combo-box text of the four
// tools' windows fits its control in the font the control really uses, with
// the room the style leaves for its text.
#include "chanpatrol/form_about.h"
#include "chanpatrol/form_main.h"
#include "portlook/about.h"
#include "portlook/commmain.h"
#include "rtucheck/aboutdlg.h"
#include "rtucheck/testerdlg.h"
#include "stationprobe/comtest.h"
#include "stationprobe/help.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "ui/inputbox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The text as drawn: no mnemonic marks, no blanks at its end (they show nothing).
QString shown(QString text) {
    // Removes each & that is not followed by another, so "&File" becomes "File" and "A&&B" becomes
    // "A&B".
    text.remove(QRegularExpression("&(?!&)"));
    while (text.endsWith(' '))
        text.chop(1);
    return text;
}

int widest(const QFontMetrics& fm, const QString& text) {
    int w = 0;
    for (const QString& line : text.split('\n'))
        w = std::max(w, fm.horizontalAdvance(shown(line)));
    return w;
}

// The height the glyphs of one line take; the leading below and above them
// may be cut without cutting the text.
int glyphHeight(const QFontMetrics& fm, const QString& text) {
    // Taking the smaller value lets the leading above and below the glyphs be cut off, so a
    // control fails only when the glyphs themselves do not fit.
    return std::min(fm.height(), fm.tightBoundingRect(text).height());
}

// What does not fit, one line per control; empty when everything does.
QStringList clipped(QWidget* window) {
    QStringList faults;
    auto fault = [&](QWidget* w, const QString& text, int need, int room, const char* what) {
        faults << QStringLiteral("%1 \"%2\": %3 needs %4 px, has %5")
                      .arg(w->objectName(), text, QString::fromLatin1(what))
                      .arg(need)
                      .arg(room);
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // Hidden controls are skipped. So are children of other top-level windows, such as a
        // dialog parented to this one, since that window is checked on its own.
        if (!w->isVisibleTo(window) || w->window() != window)
            continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            // Pixmap and rich-text labels are skipped because their size cannot be measured from
            // plain font metrics.
            if (text.isEmpty() || !label->pixmap().isNull() || label->textFormat() == Qt::RichText)
                continue;
            const QRect room = label->contentsRect();
            int lines = int(text.count('\n')) + 1;
            int width = widest(fm, text);
            if (label->wordWrap()) {
                const QRect wrapped =
                    fm.boundingRect(room, Qt::TextWordWrap | int(label->alignment()), text);
                // The line count comes from the wrapped height. Adding one leading before dividing
                // accounts for the missing gap after the last line: a height of 29 with leading 1
                // and line spacing 15 gives 2 lines.
                lines = std::max(1, (wrapped.height() + fm.leading()) / fm.lineSpacing());
                width = wrapped.width();
            }
            // A single line is judged by its glyphs alone, but several lines need full font
            // heights each.
            const int height = lines == 1 ? glyphHeight(fm, text) : lines * fm.height();
            if (width > room.width())
                fault(w, text, width, room.width(), "width");
            if (height > room.height())
                fault(w, text, height, room.height(), "height");
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(box);
            opt.text = box->text();
            const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box);
            const int need = fm.horizontalAdvance(shown(box->text()));
            if (!box->text().isEmpty() && need > room.width())
                fault(w, box->text(), need, room.width(), "width");
            // The check box's height is compared with the whole box, because the contents
            // rectangle is used only for the width check.
            const int height = glyphHeight(fm, box->text());
            if (!box->text().isEmpty() && height > box->height())
                fault(w, box->text(), height, box->height(), "height");
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            QStyleOptionButton opt;
            opt.initFrom(button);
            const QRect room =
                button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
            const int need = fm.horizontalAdvance(shown(button->text()));
            if (need > room.width())
                fault(w, button->text(), need, room.width(), "width");
            const int height = glyphHeight(fm, button->text());
            // Inside the one-pixel frame; the text may touch the bevel within it.
            if (height > button->height() - 2)
                fault(w, button->text(), height, button->height() - 2, "height");
        } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
            QStyleOptionComboBox opt;
            opt.initFrom(combo);
            opt.editable = combo->isEditable();
            const QRect room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt,
                                                              QStyle::SC_ComboBoxEditField, combo);
            // The text the box shows; an editable box shows it in a line edit
            // with margins of its own.
            const int need =
                fm.horizontalAdvance(combo->currentText()) + (combo->isEditable() ? 4 : 0);
            if (need > room.width())
                fault(w, combo->currentText(), need, room.width(), "width");
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            QStyleOptionGroupBox opt;
            opt.initFrom(group);
            opt.text = group->title();
            opt.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
            const QRect label = group->style()->subControlRect(QStyle::CC_GroupBox, &opt,
                                                               QStyle::SC_GroupBoxLabel, group);
            const int need = fm.horizontalAdvance(shown(group->title()));
            // The group box fails when the style places the title label past its right edge, or
            // when the title is wider than the whole box.
            if (label.right() > group->width() || need > group->width())
                fault(w, group->title(), need, group->width(), "width");
        }
    }
    return faults;
}

class TextsFit : public testing::Test {
protected:
    void SetUp() override {
        // Any input box the windows open is answered at once as cancelled, so no dialog blocks the
        // test.
        platform::ui::setInputBoxHandler(
            [](const platform::AnsiString&, const platform::AnsiString&,
               const platform::AnsiString&) { return std::optional<platform::AnsiString>(); });
    }
    void TearDown() override {
        platform::ui::setInputBoxHandler({});
        // Restores the default code page because the Rtucheck test switches it to Cp950, and that
        // setting would otherwise carry over into later tests.
        platform::setDefaultCodePage(platform::CodePage::Cp936);
    }
    // Shows the window as the program does and lists what is clipped in it.
    void check(QWidget* window) {
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        // Gives the event loop a short time after exposure, so that layouts and fonts settle
        // before the geometry is measured.
        testgui::spin(50);
        const QStringList faults = clipped(window);
        EXPECT_TRUE(faults.isEmpty()) << window->metaObject()->className() << ":\n"
                                      << faults.join('\n').toStdString();
    }

    QTemporaryDir dir; // the settings files of portlook and chanpatrol
    testgui::MessageRecorder boxes;
};

} // namespace

TEST_F(TextsFit, Portlook) {
    // Portlook and chanpatrol are given a settings path inside the temporary folder, so each run
    // starts fresh and the folder is removed afterwards.
    portlook::TMainForm main(dir.filePath("portlook"));
    check(&main);
    portlook::TAboutBox about;
    check(&about);
}

TEST_F(TextsFit, Stationprobe) {
    stationprobe::TCFORM main;
    check(&main);
    stationprobe::TForm1 help(&main);
    check(&help);
}

TEST_F(TextsFit, Chanpatrol) {
    chanpatrol::Tmainform main(dir.filePath("chanpatrol"));
    check(&main);
    chanpatrol::Tabout about;
    check(&about);
}

TEST_F(TextsFit, Rtucheck) {
    // The default code page is switched before the dialog is built, so its Cp950 texts decode
    // correctly. create() is then called before the window is shown and checked.
    platform::setDefaultCodePage(platform::CodePage::Cp950);
    rtucheck::CTesterDlg main;
    main.create();
    check(&main);
    rtucheck::CAboutDlg about(&main);
    check(&about);
}
