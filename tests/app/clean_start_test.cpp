// A clean start, as the program makes it with the sample settings on the emulated box, logs no
// error: the handlers the settings load runs before the presets fill the entries stay silent.

#include "support/window_road.h"

#include <QFile>
#include <QPlainTextEdit>

TEST_F(WindowRoad, ACleanStartLogsNoError) {
    QFile sample(qEnvironmentVariable("VARKENDALE_SOURCE") + "/app/settings/VarkendaleConfig.ini");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly)) << sample.fileName().toStdString();
    openLikeTheProgram("board5.box", "carrier = 1255000, 250, DVB-S, 3/4, 9, -50\n", sample.readAll().toStdString());
    ASSERT_GT(passUntil([&] { return locked(); }), 0);
    const QStringList log = window->Memo1->toPlainText().split('\n');
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("Could not") || line.contains("bad value") || line.contains("ERROR") ||
                     line.contains("problem") || line.contains("raté") || line.contains("Bad "))
            << line.toStdString();
    EXPECT_TRUE(log.contains("STV0910 init OK"));
}
