// The program itself, started as an operator starts it: a box it cannot use ends it at once
// with status 1 and a message that says why.

#include "emulator/box_files.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

struct ProgramRun {
    int status = -1;
    QString output;
};

ProgramRun runProgram(const QStringList& environment) {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& pair : environment)
        env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(VK_PROGRAM, {});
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
