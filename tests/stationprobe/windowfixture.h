/*
 * Gives each test its own main window through the WindowTest fixture. SetUp installs an input-box
 * handler that records each prompt and answers from the `answers` queue. create fills that queue
 * and builds a TCFORM, which asks its prompts while being constructed. TearDown destroys the form,
 * then removes the handler. Helpers look up named children, read their text, and click buttons or
 * set check boxes.
 */
#pragma once
// A fresh main window per test, with the start-up prompts answered from a
// script and every message box recorded and closed.

#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "stationprobe/comtest.h"
#include "text/ansi.h"
#include "ui/inputbox.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>

namespace stationprobe::testing {

class WindowTest : public ::testing::Test {
protected:
    struct Prompt {
        platform::AnsiString caption, prompt, defaultText;
    };

    void SetUp() override {
        platform::ui::setInputBoxHandler([this](const platform::AnsiString& caption,
                                                const platform::AnsiString& prompt,
                                                const platform::AnsiString& defaultText) {
            prompts.push_back({caption, prompt, defaultText});
            // When the queue is empty, the answer stays empty, which the form takes as Cancel.
            std::optional<platform::AnsiString> answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            return answer;
        });
    }
    void TearDown() override {
        form.reset();
        platform::ui::setInputBoxHandler({});
    }

    // Answers the prompts (nothing: Cancel) and creates the window; the
    // pauses of the exchange are skipped unless `realPauses`.
    TCFORM& create(std::optional<platform::AnsiString> port,
                   std::optional<platform::AnsiString> baud, bool realPauses = false) {
        answers.clear();
        // The port answer must come first and the baud second, matching the order of the form's
        // prompts.
        answers.push_back(std::move(port));
        answers.push_back(std::move(baud));
        form = std::make_unique<TCFORM>();
        if (!realPauses) {
            // The pauses are replaced only after construction, so a pause taken while the
            // constructor sets up the port still runs at full length.
            form->port().setPause([](std::uint32_t) {});
            form->exchange().setPause([](std::uint32_t) {});
        }
        form->show();
        return *form;
    }

    template <class W = QWidget> W* child(const char* name) const {
        W* w = form->findChild<W*>(name);
        // A missing child is recorded as a non-fatal failure, and null is still returned.
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString text(const char* name) const {
        // Tries line edit, label and plain-text memo in turn, then treats the name as a push
        // button.
        if (auto* e = form->findChild<QLineEdit*>(name))
            return e->text();
        if (auto* l = form->findChild<QLabel*>(name))
            return l->text();
        if (auto* m = form->findChild<QPlainTextEdit*>(name))
            return m->toPlainText();
        return child<QPushButton>(name)->text();
    }
    static QString q(const char* utf8) { return QString::fromUtf8(utf8); }
    void click(const char* button) { testgui::click(child<QPushButton>(button)); }
    void tick(const char* box, bool on) { testgui::setChecked(child<QCheckBox>(box), on); }

    std::deque<std::optional<platform::AnsiString>> answers;
    std::vector<Prompt> prompts;
    testgui::MessageRecorder boxes;
    std::unique_ptr<TCFORM> form;
};

} // namespace stationprobe::testing
