/*
 * Keeps a pipeline's DOT graph on disk while the pipeline is registered. add writes the first dump
 * and marks registration in rotEntry_, write refreshes the file, and remove deletes it and clears
 * the mark. write and remove act only after a successful add.
 */
#include "stream/graph_dot.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <cstring>

#include <unistd.h>

namespace stream {

bool GraphDotDump::add(GstElement* pipeline) {
    // Cleared first, so a failed add leaves the graph unregistered even if an earlier add
    // succeeded.
    rotEntry_ = -1;
    // "FilterGraph %p pid %8.8x": the DOT dump takes the item name of the ROT entry.
    QString dir = qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR");
    if (dir.isEmpty())
        dir = QDir::tempPath();
    // %8.8x pads the process id to eight hex digits; for example, pid 4660 gives "00001234".
    const QString name = QString::asprintf("FilterGraph %p pid %8.8x.dot", static_cast<void*>(pipeline),
                                           static_cast<unsigned>(::getpid()));
    dotFile_ = QDir(dir).filePath(name);
    QFile file(dotFile_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        dotFile_.clear();
        return false;
    }
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL);
    const bool ok = file.write(dot, static_cast<qint64>(strlen(dot))) >= 0;
    g_free(dot);
    if (ok)
        rotEntry_ = 1;
    return ok;
}

void GraphDotDump::write(GstElement* pipeline) {
    if (rotEntry_ == -1 || dotFile_.isEmpty() || !pipeline)
        return;
    // QSaveFile writes to a temporary file and replaces the dump only on commit, so a reader never
    // sees a half-written graph.
    QSaveFile file(dotFile_);
    if (!file.open(QIODevice::WriteOnly))
        return;
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(pipeline), GST_DEBUG_GRAPH_SHOW_ALL);
    file.write(dot, static_cast<qint64>(strlen(dot)));
    g_free(dot);
    file.commit();
}

void GraphDotDump::remove() {
    if (rotEntry_ != -1 && !dotFile_.isEmpty())
        QFile::remove(dotFile_);
    rotEntry_ = -1;
}

}  // namespace stream
