/*
 * Holds the process-wide directories for graph templates and saved graphs, guarded by one mutex so
 * setters and getters may run on different threads. An empty stored value makes the getter compute
 * its default at each call.
 */
#include "stream/graph_files.h"

#include <QCoreApplication>
#include <QDir>

#include <mutex>

namespace stream {

namespace {

std::mutex placesMutex;
QString templateDirectory;  // empty: the program's directory
QString saveDirectory;      // empty: the current directory

}  // namespace

QString graphFileName(const QString& videoCodec, const QString& audioCodec) {
    return QStringLiteral("decod ") + videoCodec + audioCodec + QStringLiteral(".grf");
}

void setGraphTemplateDirectory(const QString& directory) {
    std::lock_guard lock(placesMutex);
    templateDirectory = directory;
}

void setGraphSaveDirectory(const QString& directory) {
    std::lock_guard lock(placesMutex);
    saveDirectory = directory;
}

QString graphTemplateDirectory() {
    std::lock_guard lock(placesMutex);
    if (!templateDirectory.isEmpty())
        return templateDirectory;
    // applicationDirPath needs a QCoreApplication; without one, the current directory is returned
    // instead.
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString graphSaveDirectory() {
    std::lock_guard lock(placesMutex);
    return saveDirectory.isEmpty() ? QDir::currentPath() : saveDirectory;
}

}  // namespace stream
