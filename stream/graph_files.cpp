#include "stream/graph_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>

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
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

QString graphSaveDirectory() {
    std::lock_guard lock(placesMutex);
    return saveDirectory.isEmpty() ? QDir::currentPath() : saveDirectory;
}

QString findFileNoCase(const QString& directory, const QString& name) {
    QDir dir(directory);
    if (name.isEmpty() || !dir.exists())
        return {};
    if (QFileInfo(dir.filePath(name)).isFile())
        return dir.filePath(name);
    const QString wanted = name.toCaseFolded();
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& entry : entries)
        if (entry.toCaseFolded() == wanted)
            return dir.filePath(entry);
    return {};
}

}  // namespace stream
