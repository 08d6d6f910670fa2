#pragma once
// Where the stream tests find their fixtures (made by tools/make-fixtures.sh into
// VARKENDALE_TEST_DATA, which is data/ beside the test programs) and how they run ffprobe.

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <string>

namespace testdata {

inline std::string dataDir() {
    if (const char* dir = std::getenv("VARKENDALE_TEST_DATA"); dir && *dir)
        return dir;
    // The folder that variable names: data/ beside the test programs.
    return (QCoreApplication::applicationDirPath() + QStringLiteral("/data")).toStdString();
}

inline std::string fixture(const std::string& name) { return dataDir() + "/" + name; }

inline bool fixtureExists(const std::string& name) {
    return !dataDir().empty() && QFile::exists(QString::fromStdString(fixture(name)));
}

// ffprobe's JSON on `input`; a null document when ffprobe did not run.
inline QJsonDocument ffprobe(const QStringList& arguments, int timeoutMs = 30000) {
    QProcess p;
    p.start("ffprobe", QStringList{"-v", "error"} + arguments);
    if (!p.waitForFinished(timeoutMs) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return {};
    }
    return QJsonDocument::fromJson(p.readAllStandardOutput());
}

}  // namespace testdata

#define REQUIRE_FIXTURE(name)                                                                        \
    if (!testdata::fixtureExists(name))                                                            \
    FAIL() << "fixture " << name << " missing in VARKENDALE_TEST_DATA=\"" << testdata::dataDir()  \
           << "\": run tools/make-fixtures.sh <that folder>"
