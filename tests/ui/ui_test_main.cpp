/*
 * Runs the window tests inside one QApplication, created before the modal watchdog because the
 * watchdog's timer is its child.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "ui_fixture.h"

int main(int argc, char** argv) {
    // Window tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    orbilux::ui::test::InstallModalWatchdog();
    return RUN_ALL_TESTS();
}
