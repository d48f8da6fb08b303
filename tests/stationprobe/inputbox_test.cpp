/*
 * Checks platform::ui::inputBox with its real Qt dialog and with a replacement handler. A
 * zero-delay timer runs inside the dialog's modal loop, finds the active modal dialog and acts on
 * it, so inputBox returns whatever that action produces. The tests cover which text each way of
 * closing gives, the 255-byte limit and that closing the dialog leaves the event loop running.
 */
#include "ui/inputbox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using platform::ansi;
using platform::AnsiString;
using platform::ui::inputBox;

namespace {

// Runs `answer` on the input box's dialog once it is open.
AnsiString answerDialog(std::function<void(QDialog&, QLineEdit&)> answer,
                        const AnsiString& defaultText = "COM1") {
    bool seen = false;
    // Queued with zero delay, this runs only once inputBox has entered the dialog's event loop. An
    // ASSERT here returns from this lambda only and leaves seen false for the check below.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        auto* edit = dialog->findChild<QLineEdit*>("InputBoxEdit");
        ASSERT_NE(edit, nullptr);
        seen = true;
        answer(*dialog, *edit);
    });
    const AnsiString result = inputBox(ansi("串行口"), ansi("COM1、COM2、COM3、COM4"), defaultText);
    EXPECT_TRUE(seen);
    return result;
}

QPushButton* button(QDialog& dialog, QDialogButtonBox::StandardButton which) {
    return dialog.findChild<QDialogButtonBox*>()->button(which);
}

TEST(InputBox, OkGivesTheEditedTextCancelAndCloseGiveTheDefault) {
    EXPECT_EQ(answerDialog([](QDialog& dialog, QLineEdit& edit) {
                  EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8("串行口"));
                  EXPECT_EQ(edit.text(), "COM1");
                  edit.setText(QString::fromUtf8("COM2口"));
                  button(dialog, QDialogButtonBox::Ok)->click();
              }),
              ansi("COM2口"));
    // Cancel and a plain close both drop the edited text and return the default.
    EXPECT_EQ(answerDialog([](QDialog& dialog, QLineEdit& edit) {
                  edit.setText("COM3");
                  button(dialog, QDialogButtonBox::Cancel)->click();
              }),
              "COM1");
    EXPECT_EQ(answerDialog([](QDialog& dialog, QLineEdit& edit) {
                  edit.setText("COM3");
                  dialog.close();
              }),
              "COM1");
    // OK on an emptied edit gives the empty text, not the default.
    EXPECT_EQ(answerDialog([](QDialog& dialog, QLineEdit& edit) {
                  edit.clear();
                  button(dialog, QDialogButtonBox::Ok)->click();
              }),
              "");
}

TEST(InputBox, TheEditTakesAtMost255Characters) {
    const AnsiString typed = answerDialog([](QDialog& dialog, QLineEdit& edit) {
        edit.setText(QString(300, 'x'));
        button(dialog, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(typed, AnsiString(255, 'x'));
    // A Chinese character takes two bytes of the 255.
    const QString chinese(200, QChar(0x4E2D));
    const AnsiString typedChinese = answerDialog([&](QDialog& dialog, QLineEdit& edit) {
        edit.setText(chinese);
        button(dialog, QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(typedChinese, platform::fromQString(chinese.left(127)));

    // A handler replaces the dialog, yet its answer is cut to 255 bytes in the same way. The empty
    // handler at the end brings back the dialog for later tests.
    platform::ui::setInputBoxHandler([](const AnsiString&, const AnsiString&, const AnsiString&) {
        return std::optional<AnsiString>(AnsiString(300, 'y'));
    });
    EXPECT_EQ(inputBox("a", "b", "c"), AnsiString(255, 'y'));
    platform::ui::setInputBoxHandler([&](const AnsiString&, const AnsiString&, const AnsiString&) {
        return std::optional<AnsiString>(platform::fromQString(chinese));
    });
    EXPECT_EQ(inputBox("a", "b", "c"), platform::fromQString(chinese.left(127)));
    platform::ui::setInputBoxHandler({});
}

TEST(InputBox, ClosingAsTheOnlyWindowDoesNotEndTheProgram) {
    // If closing the last window quit the application, exec would return before exit(8) runs 100
    // ms later.
    QTimer::singleShot(0, [] {
        answerDialog(
            [](QDialog& dialog, QLineEdit&) { button(dialog, QDialogButtonBox::Ok)->click(); });
        QTimer::singleShot(100, [] { QCoreApplication::exit(8); });
    });
    EXPECT_EQ(QApplication::exec(), 8);
}

} // namespace
