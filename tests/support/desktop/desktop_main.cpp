// Test programs whose windows must be seen as on a user's desktop: each run
// starts its own X server with openbox, and the QApplication connects to it.
// Listing the tests needs no display.
#include "desktop/xserver.h"

#include <QApplication>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    std::unique_ptr<testdesktop::XServer> x;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        x = std::make_unique<testdesktop::XServer>();
        x->startWindowManager();
        qputenv("DISPLAY", QByteArray::fromStdString(x->display()));
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    int result = 0;
    {
        QApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    return result;
}
