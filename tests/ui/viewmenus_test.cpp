// A right click in a view opens the menu its window gives it, and none where
// the window gives none: no default English edit menu of Qt's.
#include "chanpatrol/form_main.h"
#include "portlook/commmain.h"
#include "richedit/richedit.h"

#include "gui/messagerecorder.h"
#include "gui/widgets.h"
#include "ui/editmenu.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// How long a view is watched for a menu that should come, and for one that
// should not: a menu shown late, from a queued call, counts too.
constexpr int kMenuComesMs = 5000;
constexpr int kNoMenuMs = 1000;

// The menu a right click in the middle of the view brings up within `ms`, the
// event loop running, or null.
QMenu* menuOfRightClick(QAbstractScrollArea* view, int ms) {
    QWidget* port = view->viewport();
    const QPoint at = port->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &e);
    QMenu* menu = nullptr;
    testgui::waitUntil(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        ms);
    if (menu)
        menu->hide();
    return menu;
}

} // namespace

TEST(ViewMenus, OnlyPortlooksReceiveViewHasAMenu) {
    QTemporaryDir dir;
    testgui::MessageRecorder boxes; // the port that cannot open
    portlook::TMainForm portlook(dir.filePath("portlook"));
    portlook.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&portlook));
    QMenu* edit = menuOfRightClick(portlook.Memo_Show, kMenuComesMs);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "PopupMenu1");
    EXPECT_EQ(menuOfRightClick(portlook.re_dec, kNoMenuMs), nullptr);
    EXPECT_EQ(menuOfRightClick(portlook.SendMemo, kNoMenuMs), nullptr);

    chanpatrol::Tmainform patrol(dir.filePath("chanpatrol"));
    patrol.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patrol));
    EXPECT_EQ(menuOfRightClick(patrol.RichEdit_receive, kNoMenuMs), nullptr);
    EXPECT_EQ(menuOfRightClick(patrol.memo_show, kNoMenuMs), nullptr);
}
