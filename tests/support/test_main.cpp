// Every test program runs with a QApplication (offscreen under ctest) and a notifier
// that records instead of showing dialogs.
#include "support/recording_notifier.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VARKENDALE_TEST_DATA"))
        qputenv("VARKENDALE_TEST_DATA", VK_TEST_DATA);
    if (qEnvironmentVariableIsEmpty("VARKENDALE_SOURCE"))
        qputenv("VARKENDALE_SOURCE", VK_SOURCE_DIR);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::RecordingNotifier notifier;
    platform::setNotifier(&notifier);
    const int result = RUN_ALL_TESTS();
    platform::setNotifier(nullptr);
    return result;
}
