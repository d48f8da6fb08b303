// The form base: events in the framework's order, the close rules, outer
// bounds and modal showing.
#include "ui/errorbox.h"
#include "ui/form.h"

#include "text/exception.h"
#include "ui/timer.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <limits>

using platform::ui::Form;
using testgui::MessageRecorder;

namespace {

// Logs its events; keeps the main window's minimum size of 670 x 490 in
// onResize, and starts from a stored 500 x 300 in onCreate.
class LoggingForm : public Form {
public:
    // createForm runs onCreate and the resizes it causes before the constructor returns, so a new
    // LoggingForm already has its log and its 670 x 490 minimum, with no show needed.
    explicit LoggingForm(QWidget* owner = nullptr) : Form(owner) { createForm(); }
    QStringList log;
    bool throwOnClose = false;
    // onClose copies this into the action, so tests choose what close() does by setting it before
    // the call.
    CloseAction closeAction = CloseAction::Hide;

protected:
    void onCreate() override {
        log << "create";
        // Setting the bounds here fires onResize at once, which is why "resize 500x300" follows
        // "create" in the log.
        setOuterBounds(10, 20, 500, 300);
    }
    void onShow() override { log << "show"; }
    // Re-entrant: 500x300 logs, then setOuterWidth(670) calls back in and logs 670x300; that inner
    // call sets the height, logging 670x490. When control returns, the outer call reads the height
    // as already 490 and changes nothing more.
    void onResize() override {
        log << QString("resize %1x%2").arg(outerBounds().width()).arg(outerBounds().height());
        if (outerBounds().width() < 670)
            setOuterWidth(670);
        if (outerBounds().height() < 490)
            setOuterHeight(490);
    }
    // The throw comes before the action is set, so the form itself has to catch it; the
    // close-rules test expects the error box and an abandoned close.
    void onClose(CloseAction& action) override {
        log << "close";
        if (throwOnClose)
            throw platform::Exception("cannot close");
        action = closeAction;
    }
};

} // namespace

TEST(Form, EventsComeInTheFrameworkOrderAndTheMinimumSizeHolds) {
    LoggingForm f;
    EXPECT_EQ(f.outerBounds().size(), QSize(670, 490));
    f.show();
    f.hide();
    f.show();
    // Hiding logs nothing, and the second show logs "show" again, so onShow runs on every show,
    // not only the first.
    EXPECT_EQ(f.log, (QStringList{"create", "resize 500x300", "resize 670x300", "resize 670x490",
                                  "show", "show"}));
    f.log.clear();
    // The call logs 400x490 first, then onResize puts the width back to 670.
    f.setOuterWidth(400); // the user drags it narrower
    EXPECT_EQ(f.outerBounds().size(), QSize(670, 490));
    EXPECT_EQ(f.log.first(), "resize 400x490");
    f.setOuterBounds(5, 6, 800, 600);
    EXPECT_EQ(f.outerBounds(), QRect(5, 6, 800, 600)) << "offscreen: outer == client";
}

// Extreme values must not overflow into a window geometry Qt refuses; the negative height is first
// clamped to zero, and onResize then raises it to 490.
TEST(Form, OuterBoundsOfAnySizeStayWithinWhatAWindowCanHave) {
    LoggingForm f;
    const int big = std::numeric_limits<int>::max();
    const int small = std::numeric_limits<int>::min();
    f.setOuterBounds(big, small, big, -100);
    const QRect o = f.outerBounds();
    EXPECT_LE(o.left(), QWIDGETSIZE_MAX);
    EXPECT_GE(o.top(), -QWIDGETSIZE_MAX);
    EXPECT_LE(o.width(), QWIDGETSIZE_MAX);
    EXPECT_EQ(o.height(), 490) << "below zero, then the minimum";
}

TEST(Form, AMaximizedWindowKeepsTheNormalRectangleItComesBackTo) {
    LoggingForm f;
    f.setOuterBounds(30, 40, 700, 500);
    // Maximizing before the first show must still remember the rectangle the window returns to.
    f.setWindowState(Qt::WindowMaximized);
    EXPECT_EQ(f.normalOuterBounds(), QRect(30, 40, 700, 500)) << "maximized before the first show";
    f.show();
    // The window manager applies the maximized size asynchronously; the later spin lets stray
    // configure events arrive, which must not overwrite the remembered normal rectangle.
    ASSERT_TRUE(testgui::waitUntil([&] { return f.outerBounds().size() != QSize(700, 500); }));
    testgui::spin(300);
    EXPECT_EQ(f.normalOuterBounds(), QRect(30, 40, 700, 500));
    f.showNormal();
    ASSERT_TRUE(testgui::waitUntil([&] { return f.outerBounds() == QRect(30, 40, 700, 500); }));
    // Bounds set while normal become the new rectangle to return to after maximizing.
    f.setOuterBounds(50, 60, 720, 510);
    f.showMaximized();
    testgui::spin(300);
    EXPECT_TRUE(f.isMaximized());
    EXPECT_EQ(f.normalOuterBounds(), QRect(50, 60, 720, 510));
}

TEST(Form, ExceptionInOnCloseShowsTheErrorBoxAndAbandonsTheClose) {
    MessageRecorder boxes;
    LoggingForm f;
    f.show();
    f.throwOnClose = true;
    // The error box appends a full stop to the exception's text, and close() reports false because
    // the close was abandoned.
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(boxes.texts(), QStringList{"cannot close."});
    f.throwOnClose = false;
    // None keeps the window open without any box; the final size check shows only the exception
    // produced one.
    f.closeAction = Form::CloseAction::None;
    EXPECT_FALSE(f.close());
    EXPECT_TRUE(f.isVisible());
    f.closeAction = Form::CloseAction::Hide;
    EXPECT_TRUE(f.close());
    EXPECT_FALSE(f.isVisible());
    EXPECT_EQ(boxes.size(), 1);
}

TEST(Form, FreeDeletesTheWindowAfterItsClose) {
    QPointer<LoggingForm> f = new LoggingForm;
    f->closeAction = Form::CloseAction::Free;
    f->show();
    f->close();
    // Free deletes the window after close returns rather than inside it, so the QPointer is polled
    // until it goes null.
    EXPECT_TRUE(testgui::waitUntil([&] { return f.isNull(); }));
}

TEST(Form, ErrorsInCreateShowAndResizeDoNotStopTheWindow) {
    struct Throwing : Form {
        Throwing() { createForm(); }
        void onCreate() override { throw platform::Exception("create"); }
        void onResize() override { throw platform::Exception("resize"); }
        void onShow() override { throw platform::Exception("show"); }
    };
    MessageRecorder boxes;
    Throwing f;
    f.show();
    EXPECT_TRUE(f.isVisible());
    // Each throwing handler gives one box, in the order the handlers ran, and none stops the
    // window from showing.
    EXPECT_EQ(boxes.texts(), (QStringList{"create.", "resize.", "show."}));
}

TEST(Form, ShowModalDisablesTheOtherWindowsUntilItClosesWhileTimersTick) {
    LoggingForm main;
    main.show();
    LoggingForm about(&main); // owned by the main window, as a secondary form
    platform::ui::Timer t;
    int ticks = 0;
    t.OnTimer = [&] { ++ticks; };
    t.setInterval(20);
    t.setEnabled(true);
    bool mainDisabled = false;
    bool aboutEnabled = false;
    int ticksAtShow = -1;
    // This zero-delay shot can only run once showModal has entered its own event loop, so it
    // records the state while the form is modal.
    QTimer::singleShot(0, &about, [&] {
        mainDisabled = !main.isEnabled();
        aboutEnabled = about.isEnabled() && about.isVisible();
        ticksAtShow = ticks;
    });
    // Closed once a tick has come while it showed (or after 5 s, failing).
    QElapsedTimer shown;
    shown.start();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, &about, [&] {
        // Polls every 10 ms; it closes the form once a tick has come after the snapshot, or after
        // 5 s so a failing test still ends.
        if ((ticksAtShow >= 0 && ticks > ticksAtShow) || shown.elapsed() > 5000)
            about.close();
    });
    closer.start(10);
    // Blocks until the form closes; the timer ticks counted meanwhile prove the modal loop keeps
    // dispatching events.
    about.showModal();
    t.setEnabled(false);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(aboutEnabled);
    EXPECT_GT(ticks, ticksAtShow);
    EXPECT_TRUE(main.isEnabled());
    EXPECT_FALSE(about.isVisible());
    // Being owned by the main window did not make it a child widget: it remains a top-level
    // window.
    EXPECT_TRUE(about.isWindow());
}
