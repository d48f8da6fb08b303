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

// The menu a right click in the middle of the view brings up, or null.
QMenu* menuOfRightClick(QAbstractScrollArea* view) {
    QWidget* port = view->viewport();
    const QPoint at = port->rect().center();
    QContextMenuEvent e(QContextMenuEvent::Mouse, at, port->mapToGlobal(at));
    QApplication::sendEvent(port, &e);
    testgui::spin(20);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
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
    QMenu* edit = menuOfRightClick(portlook.Memo_Show);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->objectName(), "PopupMenu1");
    EXPECT_EQ(menuOfRightClick(portlook.re_dec), nullptr);
    EXPECT_EQ(menuOfRightClick(portlook.SendMemo), nullptr);

    chanpatrol::Tmainform patrol(dir.filePath("chanpatrol"));
    patrol.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&patrol));
    EXPECT_EQ(menuOfRightClick(patrol.RichEdit_receive), nullptr);
    EXPECT_EQ(menuOfRightClick(patrol.memo_show), nullptr);
}
