#include "stream/ts_recording.h"

#include "stream/stream_state.h"
#include "stream/stream_window.h"
#include "stream/ts_block.h"
#include "platform/file_names.h"

#include <QDir>
#include <QFile>
#include <memory>
#include <mutex>

namespace stream {
namespace {

// Held around each open, write and close of the file, whichever thread does it.
std::mutex recordLock;
std::unique_ptr<QFile> RecordFile;
qint64 recordedBytes = 0;
QString callsign = QStringLiteral("NO CALL");

void postRecordLed(bool on) {
    postToGui([on] {
        if (StreamWindow* w = streamWindow())
            w->setRecordLed(on);
    });
}

// With the lock held.
void closeLocked() {
    std::unique_ptr<QFile> file = std::move(RecordFile);  // cleared first
    if (file)
        file->close();
    recordedBytes = 0;
}

// A recording that cannot go on: the request goes, the operator is told.
void abandonLocked(StreamState& st, const QString& line) {
    closeLocked();
    st.RecordArmed.store(0);
    postMemo1Line(line);
    postRecordLed(false);
}

// Creates the recording under `name`, or under the first free numbered name when a file of that
// name exists: an existing recording is never opened again.
std::unique_ptr<QFile> createRecordFile(const QString& name) {
    auto file = std::make_unique<QFile>();
    for (int n = 1; n <= MaxRecordNameNumber; ++n) {
        file->setFileName(NumberedRecordFileName(name, n));
        // Unbuffered: each run of blocks reaches the file at once, and a failing write is seen at once.
        if (file->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered) || !file->exists())
            break;
    }
    return file;
}

}  // namespace

QString NumberedRecordFileName(const QString& name, int n) {
    if (n <= 1)
        return name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const qsizetype stem = dot < 0 ? name.size() : dot;
    return name.left(stem) + QStringLiteral("_%1").arg(n) + name.mid(stem);
}

void SetRecordCallsign(const QString& text) {
    std::lock_guard lock(recordLock);
    callsign = text;
}

QString RecordCallsign() {
    std::lock_guard lock(recordLock);
    return callsign;
}

QString RecordFileName(const QString& call, const QDateTime& when) {
    return platform::fileNamePart(call) + QStringLiteral("_") + when.toString(QStringLiteral("dd_MM_yyyy_HH'h'mm_ss")) +
           QStringLiteral(".TS");
}

void imgRecordClick(StreamState& st, bool on) {
    if (on) {
        st.RecordArmed.store(1);
        postMemo1Line(QStringLiteral("Recording ready to start  "));
        postRecordLed(true);
        return;
    }
    st.RecordArmed.store(0);
    CloseRecordFile();
    postMemo1Line(QStringLiteral("Recording stopped."));
    postRecordLed(false);
}

void RecordBlocks(StreamState& st, const uint8_t* blocks, uint32_t count) {
    if (count == 0)
        return;
    std::lock_guard lock(recordLock);
    const bool armed = st.RecordArmed.load() != 0;
    if (!armed) {
        if (RecordFile)
            closeLocked();
        return;
    }
    if (!RecordFile) {
        auto file = createRecordFile(RecordFileName(callsign, QDateTime::currentDateTime()));
        if (!file->isOpen()) {
            abandonLocked(st, QStringLiteral("Recording impossible: %1 (%2)")
                                  .arg(QDir::current().absoluteFilePath(file->fileName()), file->errorString()));
            return;
        }
        RecordFile = std::move(file);
        recordedBytes = 0;
    }
    const qint64 wanted = qint64(count) * TsBlockSize;
    qint64 written = 0;
    while (written < wanted) {
        // A write cut short is followed by one that says why.
        const qint64 n = RecordFile->write(reinterpret_cast<const char*>(blocks) + written, wanted - written);
        if (n <= 0)
            break;
        written += n;
    }
    if (written != wanted) {
        // Keep the whole blocks written; drop a part of the next one.
        const QString path = QDir::current().absoluteFilePath(RecordFile->fileName());
        const QString reason = RecordFile->errorString();
        RecordFile->resize(recordedBytes + written / TsBlockSize * TsBlockSize);
        abandonLocked(st, QStringLiteral("Recording stopped: cannot write %1 (%2)").arg(path, reason));
        return;
    }
    recordedBytes += written;
}

bool CloseRecordFile() {
    std::lock_guard lock(recordLock);
    const bool wasOpen = RecordFile != nullptr;
    closeLocked();
    return wasOpen;
}

bool RecordFileOpen() {
    std::lock_guard lock(recordLock);
    return RecordFile != nullptr;
}

QString RecordFilePath() {
    std::lock_guard lock(recordLock);
    return RecordFile ? QDir::current().absoluteFilePath(RecordFile->fileName()) : QString();
}

}  // namespace stream
