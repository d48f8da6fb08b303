// The desktop the window tests run on is a real one: an X server whose
// window manager frames and places the windows.
#include "gui/widgets.h"

#include <QGuiApplication>
#include <QWidget>
#include <gtest/gtest.h>

TEST(Desktop, AWindowManagerFramesAShownWindow) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    QWidget w;
    w.resize(300, 200);
    w.show();
    // The frame is known once the window manager has reparented the window.
    EXPECT_TRUE(testgui::waitUntil([&] { return w.frameGeometry().size() != w.size(); }, 20000));
    EXPECT_GT(w.frameGeometry().height(), w.height());
}
