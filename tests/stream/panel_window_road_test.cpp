// On X the video panel has a window of its own, onto which the graph's streaming thread puts
// each picture: the picture moves on while the GUI thread is held (as by a long pass), and it
// fills the panel whatever size the layout gives it. Each test runs under an X server of its own
// (Xvfb).

#include "stream/playback_support.h"
#include "stream/test_data.h"

#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QStandardPaths>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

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

namespace {

constexpr const char* OnXVariable = "VARKENDALE_PANEL_ON_X";

// A picture whose every part differs from the others: a copy of any piece of it anywhere else
// shows.
QImage pattern(bool second) {
    QImage picture(720, 540, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const int r = x * 255 / 719, g = y * 255 / 539, b = ((x / 40 + y / 30) % 2) * 200 + 40;
            picture.setPixel(x, y, second ? qRgb(255 - r, b, g) : qRgb(r, g, b));
        }
    return picture;
}

// Pixels of `shown` that differ from `expected` by more than a little in a channel.
int differing(const QImage& shown, const QImage& expected) {
    if (shown.size() != expected.size())
        return expected.width() * expected.height();
    int count = 0;
    for (int y = 0; y < expected.height(); ++y)
        for (int x = 0; x < expected.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = expected.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 ||
                std::abs(qBlue(a) - qBlue(b)) > 8)
                ++count;
        }
    return count;
}

}  // namespace

// The panel resized as the layouts resize it (the expert frame, a 16/9 picture, full screen,
// back), with pictures coming from a thread of their own as the graph's do: what the X server
// shows in the panel is the current picture alone, scaled to the panel, once it has come.
TEST(PanelWindowRoad, ThePictureFillsThePanelAfterEveryResize) {
    if (!qEnvironmentVariableIsSet(OnXVariable)) {
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty())
            GTEST_SKIP() << "xvfb-run is not installed";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert(OnXVariable, "1");
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start("xvfb-run", {"-a", "-s", "-screen 0 1920x1080x24", QCoreApplication::applicationFilePath(),
                                 "--gtest_filter=PanelWindowRoad.ThePictureFillsThePanelAfterEveryResize"});
        ASSERT_TRUE(child.waitForFinished(120'000));
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        return;
    }
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QWidget window;
    window.setGeometry(0, 0, 1920, 1080);
    stream::VideoPanel panel(&window);
    panel.setGeometry(0, 0, 720, 540);
    window.show();
    ASSERT_TRUE(playtest::pumpUntil([&] { return window.isVisible() && panel.isVisible(); }, 10'000));
    const std::shared_ptr<const stream::VideoFrame> pictures[] = {stream::VideoFrame::fromImage(pattern(false)),
                                                                  stream::VideoFrame::fromImage(pattern(true))};

    // The streaming thread: the current picture, over and over.
    std::atomic<int> current{0};
    std::atomic<bool> stop{false};
    const std::shared_ptr<stream::VideoPanelLink> link = panel.link();
    std::thread streaming([&] {
        while (!stop.load()) {
            link->present(pictures[current.load()]);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    const auto shown = [&] {
        return QGuiApplication::primaryScreen()
            ->grabWindow(panel.winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const QSize sizes[] = {{307, 230}, {960, 540}, {1440, 1080}, {720, 540}, {307, 230}, {720, 540}};
    ASSERT_TRUE(playtest::pumpUntil([&] { return panel.framesPainted() >= 3; }, 10'000));
    for (const QSize& size : sizes) {
        // The layout resizes the panel; the panel repaints the picture it has, then the next one comes.
        panel.resize(size);
        playtest::pumpFor(100);
        current.store(1 - current.load());
        const uint64_t painted = panel.framesPainted();
        ASSERT_TRUE(playtest::pumpUntil([&] { return panel.framesPainted() >= painted + 3; }, 10'000));
        const QImage expected = pictures[current.load()]->scaled(size);
        int wrong = 0;
        playtest::pumpUntil([&] { return (wrong = differing(shown(), expected)) == 0; }, 2'000);
        EXPECT_EQ(wrong, 0) << "at " << size.width() << "x" << size.height();
    }
    stop.store(true);
    streaming.join();
}
