#pragma once
// What the console windows' tests share: COM1 on a pseudo-terminal, message
// boxes recorded, the program's settings file in a folder of the test's own,
// and the window made and shown with its about box.
//
//   class MainForm : public testgui::ConsoleWindowTest<TMainForm, TAboutBox> {
//   protected:
//       MainForm() : ConsoleWindowTest("portlook", "TRAVO串口通信控制器") {}
//   };

#include "comm/comport.h"
#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "pty/ptypair.h"
#include "ui/application.h"
#include "ui/filedialogs.h"
#include "ui/statusbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <string>

namespace testgui {

inline QString u(const char* utf8) {
    return QString::fromUtf8(utf8);
}

// The lines, each ended by CR LF.
inline std::string crlfLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

template <class Window, class About> class ConsoleWindowTest : public ::testing::Test {
protected:
    // The program's name, as its settings file is named, and its title (UTF-8).
    ConsoleWindowTest(const char* program, const char* title)
        : m_settingsFile(QString::fromLatin1(program) + QStringLiteral(".INI")), m_title(title) {
        programPath = dir.filePath(QString::fromLatin1(program));
    }

    void SetUp() override {
        pty.mapTo(1);
        platform::ui::setApplicationTitle(platform::ansi(m_title));
    }
    void TearDown() override {
        form.reset();
        platform::ui::setFileDialogHandler({});
        platform::ComPort::setPortPrompt({});
    }

    void writeSettings(const char* text) {
        QFile file(dir.filePath(m_settingsFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::string settingsBytes() {
        QFile file(dir.filePath(m_settingsFile));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }
    QString settingsText() {
        return QString::fromLocal8Bit(QByteArray::fromStdString(settingsBytes()));
    }

    // The settings file's section and key names, in the file's order.
    QStringList settingsKeys() {
        QStringList keys;
        for (const QString& line : settingsText().split('\n'))
            if (!line.trimmed().isEmpty())
                keys << line.trimmed().section('=', 0, 0);
        return keys;
    }

    // Creates and shows the window; the port opens at first show.
    void start() {
        form = std::make_unique<Window>(programPath);
        about = std::make_unique<About>();
        form->setAboutBox(about.get());
        form->show();
    }
    QString panel(int i) {
        return platform::toQString(
            form->template findChild<platform::ui::StatusBar*>()->panelText(i));
    }
    // The device's bytes, in one write; returns once the window counted
    // rxAfter bytes in all (by default, these on top of what it had).
    void deviceSends(const serialtest::Bytes& bytes, std::int32_t rxAfter) {
        ASSERT_TRUE(pty.writeAll(bytes));
        ASSERT_TRUE(waitUntil([&] { return form->state.RxCount == rxAfter; }, 3000));
        spin(20);
    }
    void deviceSends(const serialtest::Bytes& bytes) {
        deviceSends(bytes, form->state.RxCount + static_cast<std::int32_t>(bytes.size()));
    }

    // A window closed maximized, as the file says, comes back maximized and
    // is written so again.
    void expectMaximizedComesBackMaximized() {
        writeSettings("[parameter]\r\nInitMax=1\r\n");
        start();
        EXPECT_TRUE(form->isMaximized());
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(settingsText().contains("InitMax=1"));
    }

    // A stored control by its name, and its value: a check box's 1 or 0, a
    // list box's item index, an edit box's number.
    struct StoredValue {
        const char* control;
        int value;
    };
    // Starts the window, sets the controls, closes it and expects the
    // settings file to hold `written` to the byte; then starts again from
    // that file, expects every control as it was set, closes, and expects the
    // same bytes again.
    void expectWrittenAndReadBack(std::initializer_list<StoredValue> values,
                                  const std::string& written) {
        start();
        for (const StoredValue& v : values)
            setStored(v.control, v.value);
        EXPECT_TRUE(form->close());
        EXPECT_EQ(settingsBytes(), written);
        form.reset();
        start();
        for (const StoredValue& v : values)
            EXPECT_EQ(stored(v.control), v.value) << v.control;
        EXPECT_TRUE(form->close());
        EXPECT_EQ(settingsBytes(), written);
    }

    serialtest::PtyPair pty;
    QTemporaryDir dir;
    QString programPath;
    MessageRecorder boxes;
    std::unique_ptr<Window> form;
    std::unique_ptr<About> about;

private:
    void setStored(const char* name, int value) {
        QWidget* w = child(form.get(), QString::fromLatin1(name));
        if (auto* box = qobject_cast<QCheckBox*>(w))
            box->setChecked(value != 0);
        else if (auto* list = qobject_cast<QComboBox*>(w))
            list->setCurrentIndex(value);
        else
            child<QLineEdit>(form.get(), QString::fromLatin1(name))
                ->setText(QString::number(value));
    }
    int stored(const char* name) {
        QWidget* w = child(form.get(), QString::fromLatin1(name));
        if (auto* box = qobject_cast<QCheckBox*>(w))
            return box->isChecked() ? 1 : 0;
        if (auto* list = qobject_cast<QComboBox*>(w))
            return list->currentIndex();
        return child<QLineEdit>(form.get(), QString::fromLatin1(name))->text().toInt();
    }

    QString m_settingsFile;
    const char* m_title;
};

} // namespace testgui
