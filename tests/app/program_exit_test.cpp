// The program itself, started as an operator starts it: a box it cannot use ends it at once
// with status 1 and a message that says why; on the built-in box it locks the scene's first
// carrier, lists its programs and plays the first, as the README's picture shows it.

#include "emulator/box_description.h"
#include "emulator/box_factory.h"
#include "emulator/box_files.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

struct ProgramRun {
    int status = -1;
    QString output;
};

ProgramRun runProgram(const QStringList& environment, const QString& path = VK_PROGRAM,
                      const QStringList& arguments = {}) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(path, arguments);
    ProgramRun run;
    if (!program.waitForFinished(60'000)) {
        program.kill();
        program.waitForFinished();
        return run;
    }
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = QString::fromLocal8Bit(program.readAll());
    return run;
}

}  // namespace

TEST(Program, EndsWithStatusOneOnABoxItCannotUse) {
    QTemporaryDir dir;
    std::ofstream(dir.filePath("faults.box").toStdString()) << "board = 5\nfaults = unresponsive\n";
    const struct {
        QStringList environment;
        QString message;
    } cases[] = {
        {{"VARKENDALE_BOX=" + dir.path()}, "Receiver box: " + dir.path() + " is a directory, not a file"},
        {{"VARKENDALE_BOX=" + dir.filePath("faults.box")},
         "Receiver box: " + dir.filePath("faults.box") + ": line 2: unknown key faults"},
        {{"VARKENDALE_BOX=emulated", "VARKENDALE_TRACE_A=" + dir.filePath("missing/trace.txt")},
         "VARKENDALE_TRACE_A: cannot write the channel-A trace " + dir.filePath("missing/trace.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.environment.join(' ').toStdString());
        const ProgramRun run = runProgram(c.environment);
        EXPECT_EQ(run.status, 1);
        EXPECT_TRUE(run.output.contains(c.message)) << run.output.toStdString();
    }
}

TEST(Program, QuitSwitchesTheBoxOffAndClosesBothChannels) {
    QTemporaryDir dir;
    const QString trace = dir.filePath("a.txt");
    const ProgramRun run = runProgram({"VARKENDALE_BOX=" + QString::fromStdString(boxFilePath("board5.box")),
                                       "VARKENDALE_TRACE_A=" + trace, "VARKENDALE_QUIT_AFTER=0.5",
                                       "VARKENDALE_AUDIO_SINK=fakesink"});
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    QFile file(trace);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromLatin1(file.readAll()).split('\n', Qt::SkipEmptyParts);
    // The last writes: indicators off, LNB supply off (ACBUS4 and 7 low), the reset pulse; then the closes.
    ASSERT_GE(lines.size(), 10);
    const QStringList tail = lines.mid(lines.size() - 10);
    EXPECT_EQ(tail[0], "W 83 87");
    EXPECT_TRUE(tail[2].startsWith("W 82 ") && (tail[2].section(' ', 2, 2).toUInt(nullptr, 16) & 0x60) == 0x60) << tail[2].toStdString();
    EXPECT_EQ(tail[3], "W 83 87");
    EXPECT_TRUE(tail[5].startsWith("W 82 ") && (tail[5].section(' ', 2, 2).toUInt(nullptr, 16) & 0x90) == 0) << tail[5].toStdString();
    EXPECT_EQ(lines.mid(lines.size() - 4), (QStringList{"W 82 6E F1", "W 82 6F F1", "C A", "C B"}));
}

TEST(Program, QuitEndsSoonOnABridgeThatStopsAnsweringAfterStartUp) {
    QTemporaryDir dir;
    const QString box = dir.filePath("late.box");
    std::ofstream(box.toStdString()) << std::ifstream(boxFilePath("board5.box")).rdbuf() << "late_replies = 2500, 600000\n";
    QElapsedTimer wall;
    wall.start();
    const ProgramRun run = runProgram({"VARKENDALE_BOX=" + box, "VARKENDALE_QUIT_AFTER=4", "VARKENDALE_AUDIO_SINK=fakesink"});
    // The timers' passes fail at once between the bridge's time-outs, so Quit gets its turn.
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    EXPECT_LT(wall.elapsed(), 20'000);
}

// With both small displays on and their pictures kept, the program ends with status 0 and the
// box's last pictures written: the box goes before the application does.
TEST(Program, QuitWithTheDisplayPicturesKeptEndsWithStatusZero) {
    // The program beside settings that switch the displays on (linked where it can be).
    QTemporaryDir dir(QDir::current().filePath("program-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path program = dir.filePath("varkendale").toStdString();
    std::error_code linked;
    std::filesystem::create_hard_link(VK_PROGRAM, program, linked);
    if (linked) {
        ASSERT_TRUE(std::filesystem::copy_file(VK_PROGRAM, program));
    }
    std::ofstream(dir.filePath("VarkendaleConfig.ini").toStdString()) << "[Display]\nOLED=yes\nDigole=yes\n";
    const QString pictures = dir.filePath("pictures");
    ASSERT_TRUE(QDir().mkpath(pictures));
    const ProgramRun run = runProgram(
        {"VARKENDALE_BOX=" + QString::fromStdString(boxFilePath("board5.box")),
         "VARKENDALE_DISPLAY_PICTURES=" + pictures, "VARKENDALE_QUIT_AFTER=1", "VARKENDALE_AUDIO_SINK=fakesink"},
        QString::fromStdString(program.string()));
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
    for (const char* name : {"oled.png", "digole.png"})
        EXPECT_FALSE(QImage(QDir(pictures).filePath(name)).isNull()) << name;
}

// On a real X display the program ends with status 0: in the instrumented build, what the X
// platform's uninstrumented libraries keep until the process ends is not taken for a leak.
TEST(Program, QuitOnARealXDisplayEndsWithStatusZero) {
    const QString xvfb = QStandardPaths::findExecutable("xvfb-run");
    if (xvfb.isEmpty())
        GTEST_SKIP() << "xvfb-run is missing";
    const ProgramRun run =
        runProgram({"QT_QPA_PLATFORM=xcb", "VARKENDALE_BOX=" + QString::fromStdString(boxFilePath("board5.box")),
                    "VARKENDALE_QUIT_AFTER=1", "VARKENDALE_AUDIO_SINK=fakesink"},
                   xvfb, {"-a", "-s", "-screen 0 1280x1024x24", VK_PROGRAM});
    EXPECT_EQ(run.status, 0) << run.output.toStdString();
}

// The scene's first carrier lies where the sample settings tune at start-up.
TEST(BuiltInBox, ItsFirstCarrierIsWhereTheSampleSettingsTune) {
    emu::BoxDescription scene;
    std::string error;
    ASSERT_TRUE(emu::parseBoxDescription(std::string(emu::builtInSceneDescription()), scene, error)) << error;
    ASSERT_FALSE(scene.carriers.empty());
    const std::filesystem::path source = std::filesystem::path(boxFilePath("scene.box")).parent_path().parent_path().parent_path();
    QSettings sample(QString::fromStdString((source / "app" / "settings" / "VarkendaleConfig.ini").string()), QSettings::IniFormat);
    const qint64 frequency = sample.value("FreqPresetButtons/Freq1Value").toString().toLongLong();
    const qint64 offset = sample.value("FreqPresetButtons/Freq1Offset").toString().toLongLong();
    EXPECT_EQ(scene.carriers[0].frequencyKHz, frequency - offset);
    EXPECT_EQ(scene.carriers[0].symbolRate, sample.value("SRPresetButtons/SR1Value").toString().toULongLong() * 1000);
    EXPECT_FALSE(scene.carriers[0].tsFile.empty());
}

// Started with the built-in box and the sample settings beside it, the program shows within
// 15 s the definitive lock, the first program's name on its button, the picture painted
// frame after frame and the C/N of the scene's carrier.
TEST(BuiltInBox, TheProgramLocksListsAndPlaysWithinFifteenSeconds) {
    emu::BoxDescription scene;
    std::string error;
    ASSERT_TRUE(emu::parseBoxDescription(std::string(emu::builtInSceneDescription()), scene, error)) << error;
    QTemporaryDir dir;
    const QString dumpPath = dir.filePath("ui.json");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VARKENDALE_BOX", "emulated");
    env.insert("VARKENDALE_UI_DUMP", dumpPath);
    env.insert("VARKENDALE_QUIT_AFTER", "15");
    env.insert("VARKENDALE_AUDIO_SINK", "fakesink");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setWorkingDirectory(dir.path());
    program.start(VK_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());

    const auto controlsOf = [](const QJsonDocument& dump) { return dump.object()["controls"].toObject(); };
    const auto lit = [](const QJsonObject& controls, const char* led) {
        return controls[led].toObject()["value"].toObject()["lit"].toBool();
    };
    // The first dump that shows it all, and the frames painted then.
    QJsonObject seen;
    qint64 firstPainted = -1;
    bool painting = false;
    while (!painting && program.state() != QProcess::NotRunning) {
        program.waitForFinished(250);
        QFile file(dumpPath);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject controls = controlsOf(QJsonDocument::fromJson(file.readAll()));
        const bool locked = lit(controls, "LedCar_lock") && lit(controls, "LedLockDefinitif") &&
                            lit(controls, "LedViterbiOuLDPC");
        const QString name = controls["program1Btn"].toObject()["caption"].toString().trimmed();
        const QJsonObject video = controls["pnlVideo"].toObject()["value"].toObject();
        if (!locked || name.isEmpty() || !video["picture"].toBool())
            continue;
        const qint64 painted = video["frames_painted"].toInteger();
        if (firstPainted < 0)
            firstPainted = painted;
        painting = painted >= firstPainted + 10;
        seen = controls;
    }
    EXPECT_TRUE(painting) << "frames painted from " << firstPainted;
    EXPECT_TRUE(seen["program1Btn"].toObject()["caption"].toString().startsWith("Quay"));
    const QString cn = seen["StNoise"].toObject()["text"].toString();
    ASSERT_TRUE(cn.endsWith("dB")) << cn.toStdString();
    EXPECT_NEAR(cn.chopped(2).toDouble(), scene.carriers[0].cnDb, 0.2) << cn.toStdString();
    program.waitForFinished(30'000);
    EXPECT_EQ(program.exitCode(), 0) << program.readAll().toStdString();

    // The README's picture of this start shows the program buttons as the program has them:
    // those of the programs found enabled, their captions black, not greyed.
    const QImage picture(qEnvironmentVariable("VARKENDALE_SOURCE") + "/docs/first-start.png");
    ASSERT_FALSE(picture.isNull());
    for (const char* name : {"program1Btn", "program2Btn"}) {
        SCOPED_TRACE(name);
        const QJsonObject button = seen[name].toObject();
        ASSERT_TRUE(button["enabled"].toBool());
        const QJsonObject g = button["in_window"].toObject();
        // Inside the button's frame, which is dark either way.
        const QRect place =
            QRect(g["x"].toInt(), g["y"].toInt(), g["width"].toInt(), g["height"].toInt()).adjusted(4, 4, -4, -4);
        ASSERT_TRUE(picture.rect().contains(place));
        int darkest = 255;
        for (int y = place.top(); y <= place.bottom(); ++y)
            for (int x = place.left(); x <= place.right(); ++x)
                darkest = std::min(darkest, qGray(picture.pixel(x, y)));
        EXPECT_LT(darkest, 64);
    }
}
