// The serial component's port-selection dialog for port number 0.
#include "ui/portprompt.h"

#include "comm/comport.h"

#include "gui/widgets.h"
#include "pty/ptypair.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

using testgui::child;
using testgui::click;
using testgui::WhenShown;

namespace {
// The destructor clears the prompt so later tests opening a port 0 get no dialog.
struct PromptScope {
    PromptScope() { platform::ui::installPortPrompt(); }
    ~PromptScope() { platform::ComPort::setPortPrompt({}); }
};
} // namespace

TEST(PortPrompt, PortNumberZeroOpensThePortChosenOrTypedAndCancelFailsTheOpen) {
    PromptScope prompt;
    serialtest::PtyPair pty;
    // Maps the pseudo-terminal to COM7, which the dialog is then expected to list.
    pty.mapTo(7);
    platform::ComPort port;
    port.setComNumber(0);

    {
        WhenShown cancel("PortPrompt",
                         [](QWidget* d) { click(child<QPushButton>(d, "PortCancel")); });
        // Cancel makes setOpen throw ComPortError and leaves the port closed.
        EXPECT_THROW(port.setOpen(true), platform::ComPortError);
        EXPECT_TRUE(cancel.done());
        EXPECT_FALSE(port.isOpen());
    }
    {
        bool listed = false;
        WhenShown pick("PortPrompt", [&](QWidget* d) {
            auto* list = child<QListWidget>(d, "PortList");
            for (int i = 0; i < list->count(); ++i)
                if (list->item(i)->text().startsWith("COM7")) {
                    list->setCurrentRow(i);
                    listed = true;
                }
            // If no COM7 row was found it cancels, so the test fails on the assertions instead of
            // waiting on the dialog.
            click(child<QPushButton>(d, listed ? "PortOk" : "PortCancel"));
        });
        EXPECT_NO_THROW(port.setOpen(true));
        EXPECT_TRUE(listed) << "a mapped COM7 is offered";
        EXPECT_TRUE(port.isOpen());
        port.setOpen(false);
    }
    {
        WhenShown typed("PortPrompt", [&](QWidget* d) {
            auto* edit = child<QLineEdit>(d, "PortEdit");
            edit->clear();
            // A typed device path is accepted as well as a listed port.
            testgui::typeText(edit, QString::fromStdString(pty.slavePath()));
            click(child<QPushButton>(d, "PortOk"));
        });
        EXPECT_NO_THROW(port.setOpen(true));
        EXPECT_TRUE(port.isOpen());
    }
    // The chosen port is not stored, so the number stays 0 and each open prompts again.
    EXPECT_EQ(port.comNumber(), 0) << "the next open asks again";
}
