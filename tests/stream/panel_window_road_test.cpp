// On X the video panel has a window of its own, onto which the graph's streaming thread puts
// each picture: the picture moves on while the GUI thread is held (as by a long pass). The
// player runs under an X server of its own (Xvfb) with its GUI thread held for 1.5 s.

#include "stream/playback_support.h"
#include "stream/test_data.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(PanelWindowRoad, PicturesGoOnWhileTheGuiThreadIsHeld) {
    REQUIRE_FIXTURE(playtest::playbackFixture("carrier_125.ts"));
    if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
        GTEST_SKIP() << "xvfb-run is not installed";
    QProcess player;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("VARKENDALE_AUDIO_SINK", "fakesink");
    player.setProcessEnvironment(env);
    player.setProcessChannelMode(QProcess::MergedChannels);
    player.start("xvfb-run", {"-a", "-s", "-screen 0 1280x1024x24", VK_PLAY_TS,
                              QString::fromStdString(testdata::fixture(playtest::playbackFixture("carrier_125.ts"))),
                              "--video-pid", "256", "--audio-pid", "257", "--video-codec", "H264", "--audio-codec", "AAC",
                              "--seconds", "6", "--hold-gui", "1500"});
    ASSERT_TRUE(player.waitForFinished(120'000));
    const QString output = QString::fromLocal8Bit(player.readAll());
    const QRegularExpressionMatch held =
        QRegularExpression(QStringLiteral("frames painted while the GUI thread was held 1500 ms: (\\d+)")).match(output);
    ASSERT_TRUE(held.hasMatch()) << output.toStdString();
    // The fixture has 12.5 pictures a second: most of them must come through.
    EXPECT_GE(held.captured(1).toInt(), 5) << output.toStdString();
}
