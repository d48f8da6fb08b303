// Message boxes, the default error box and the guard around handlers.
#include "ui/application.h"
#include "ui/errorbox.h"
#include "ui/messagebox.h"
#include "ui/timer.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace platform::ui;
using platform::ansi;
using testgui::MessageRecorder;

namespace {
// Sets the title for one test and puts the default back.
struct TitleScope {
    // The member initialiser for previous runs before this body, so the old title is captured
    // before it is replaced.
    explicit TitleScope(const char* utf8) { setApplicationTitle(ansi(utf8)); }
    ~TitleScope() { setApplicationTitle(platform::AnsiString(previous)); }
    platform::AnsiString previous = applicationTitle();
};
} // namespace

// Text ending in "!" is shown as it stands; every other case, std::runtime_error included, gets a
// full stop appended.
TEST(ErrorBox, GuardShowsOneBoxWithTheFullStopRuleUnderTheApplicationTitle) {
    TitleScope title("TRAVO串口通信控制器");
    struct Case {
        std::function<void()> raise;
        const char* shown;
    };
    const Case cases[] = {
        {[] { throw platform::ConvertError(ansi("'' 不是一个有效的整形值")); },
         "'' 不是一个有效的整形值."},
        {[] { throw platform::Exception(ansi("不能打开文件 a.txt")); }, "不能打开文件 a.txt."},
        {[] { throw platform::Exception("Failed to Load Stream"); }, "Failed to Load Stream."},
        {[] { throw platform::Exception("done!"); }, "done!"},
        {[] { throw std::runtime_error("bad thing"); }, "bad thing."},
    };
    for (const Case& c : cases) {
        // A fresh recorder for each case, so exactly one box per raised exception is expected.
        MessageRecorder boxes;
        bool after = false;
        guard(c.raise);
        // Reaching this line shows guard caught the exception instead of letting it propagate.
        after = true; // nothing escaped
        ASSERT_EQ(boxes.size(), 1) << c.shown;
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.shown));
        EXPECT_EQ(boxes.last().caption, QString::fromUtf8("TRAVO串口通信控制器"));
        EXPECT_EQ(boxes.last().icon, MessageIcon::Error);
        EXPECT_TRUE(after);
    }
}

TEST(ErrorBox, GuardedConnectionKeepsWorkingAfterAThrowingSlot) {
    MessageRecorder boxes;
    QPushButton button;
    int clicks = 0;
    // The first click throws and shows a box; the second click still reaches the slot, so clicks
    // ends at 2 and the connection survived.
    connectGuarded(&button, &QPushButton::clicked, &button, [&] {
        if (++clicks == 1)
            throw platform::Exception("first");
    });
    bool checkedSeen = false;
    // Made checkable after the clicked connection, so the two clicks toggle true then false and
    // the last value seen is false.
    button.setCheckable(true);
    connectGuarded(&button, &QPushButton::toggled, &button,
                   [&](bool checked) { checkedSeen = checked; });
    button.click();
    button.click();
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(boxes.texts(), QStringList{"first."});
    EXPECT_FALSE(checkedSeen) << "the second click unticked it again";
}

TEST(MessageBox, OnlyAnOwnedBoxDisablesItsOwnerAndOnlyWhileOpen) {
    MessageRecorder boxes;
    QWidget owner;
    auto* edit = new QLineEdit(&owner);
    new QLineEdit(&owner);
    QWidget other;
    owner.show();
    other.show();
    edit->setFocus();
    ASSERT_EQ(owner.focusWidget(), edit);
    // The box records its owner as the edit itself and that the owner was disabled; afterwards the
    // focus is back on the edit.
    messageBox(edit, "owned", "c", MessageIcon::Information);
    EXPECT_EQ(owner.focusWidget(), edit) << "the focus comes back after the box";
    // With no owner nothing is disabled, and the unrelated window stays enabled throughout.
    messageBox(nullptr, "free", "c", MessageIcon::None);
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_TRUE(boxes.boxes()[0].ownerDisabled);
    EXPECT_EQ(boxes.boxes()[0].owner, edit);
    EXPECT_FALSE(boxes.boxes()[1].ownerDisabled);
    EXPECT_TRUE(owner.isEnabled());
    EXPECT_TRUE(other.isEnabled());

    // An owner disabled before the box stays disabled after it.
    owner.setEnabled(false);
    // The box must not re-enable an owner it found already disabled.
    messageBox(&owner, "again", "c", MessageIcon::None);
    EXPECT_FALSE(owner.isEnabled());
}

TEST(MessageBox, ShowMessageHasTheTitleNoIconAndKeepsTheBytes) {
    TitleScope title("TRAVO串口通信控制器");
    MessageRecorder boxes;
    // The text already ends in the full-width stop, and the recorded text equals it exactly, so
    // nothing is appended here.
    showMessage(ansi("没有查到相应数据。"));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes.last().textBytes, ansi("没有查到相应数据。"));
    // Nine characters, each two bytes in code page 936, give 18 bytes.
    EXPECT_EQ(boxes.last().textBytes.size(), 18u) << "code page 936 bytes";
    EXPECT_EQ(boxes.last().caption, QString::fromUtf8("TRAVO串口通信控制器"));
    EXPECT_EQ(boxes.last().icon, MessageIcon::None);
    EXPECT_EQ(boxes.count(QString::fromUtf8("没有查到相应数据。")), 1);
}

// The real box, closed by its OK button: it blocks the caller, timers run
// under it, a window it does not belong to stays usable and its owner does
// not.
TEST(MessageBox, RealBoxBlocksTheCallerUntilOkWhileTimersTick) {
    // With a handler installed the recorder would take the box; this test needs the real
    // QMessageBox.
    ASSERT_FALSE(messageHandler()) << "no recorder may be active here";
    QWidget other;
    other.show();
    // First with no owner, then owned by the other window, whose usability is expected to differ.
    for (QWidget* owner : {static_cast<QWidget*>(nullptr), &other}) {
        Timer t;
        int ticks = 0;
        t.OnTimer = [&] { ++ticks; };
        t.setInterval(20);
        t.setEnabled(true);
        QString seenText;
        bool otherUsable = false;
        bool boxUsable = false;
        int ticksAtShow = -1;
        testgui::WhenShown answer("MessageBox", [&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            seenText = box->text();
            otherUsable = other.isEnabled();
            boxUsable = box->isEnabled();
            ticksAtShow = ticks;
            // The 200 ms delay before pressing OK gives the 20 ms timer time to tick while the box
            // is open.
            QTimer::singleShot(200, box, [box] { testgui::click(box->button(QMessageBox::Ok)); });
        });
        // The CR LF pair in the text is shown as a single newline.
        messageBox(owner, ansi("串口未打开。\r\n第二行"), "c", MessageIcon::Warning);
        t.setEnabled(false);
        EXPECT_TRUE(answer.done());
        EXPECT_EQ(seenText, QString::fromUtf8("串口未打开。\n第二行"));
        EXPECT_EQ(otherUsable, owner == nullptr);
        EXPECT_TRUE(boxUsable);
        EXPECT_TRUE(other.isEnabled()) << "enabled again after the box";
        EXPECT_GT(ticks, ticksAtShow) << "ticks arrived while the box was open";
    }
}
