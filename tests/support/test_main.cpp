// Every test program runs with a QApplication (offscreen under ctest) and a notifier
// that records instead of showing dialogs. The offscreen platform gets a desktop of two screens:
// a 1920 x 1080 primary screen and a 1280 x 1024 one to its right.
#include "support/recording_notifier.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" VK_SOURCE_DIR "/tests/support/offscreen-screens.json");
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
