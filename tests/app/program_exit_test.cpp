// The program itself, started as an operator starts it: a box it cannot use ends it at once
// with status 1 and a message that says why.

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
