/*
 * Keeps one appended text file under a mutex, so the GUI thread can open and close it while the
 * report thread writes lines. The open flag, not the file state, decides whether the log counts as
 * open. Each line is flushed at once, and close adds a blank line.
 */
#include "reports/data_log.h"

#include "platform/file_names.h"

namespace reports {

QString DataLogFileName(const QString& callsign, const QDateTime& when) {
    return platform::fileNamePart(callsign) + QStringLiteral("_") +
           when.toString(QStringLiteral("'VarkenData_'dd_MM_yyyy_HH'h'mm'mn'ss's.txt'"));
}

bool DataLog::open(const QString& path, QString* errorText) {
    std::lock_guard lock(lock_);
    if (file_.isOpen())
        file_.close();
    // Set before the attempt, so isOpen is true even when opening fails; writeLine then returns
    // false because the file itself is not open.
    open_ = true;
    name_ = path;
    file_.setFileName(path);
    if (file_.open(QIODevice::WriteOnly | QIODevice::Append))
        return true;
    if (errorText)
        *errorText = file_.errorString();
    return false;
}

bool DataLog::isOpen() const {
    std::lock_guard lock(lock_);
    return open_;
}

QString DataLog::name() const {
    std::lock_guard lock(lock_);
    return name_;
}

bool DataLog::writeLine(const QString& line) {
    std::lock_guard lock(lock_);
    if (!open_ || !file_.isOpen())
        return false;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    const bool written = file_.write(bytes) == bytes.size();
    // Flushed on every line, so the file is current even if the program stops before close.
    file_.flush();
    return written;
}

void DataLog::close() {
    std::lock_guard lock(lock_);
    if (!open_)
        return;
    if (file_.isOpen()) {
        // The empty line separates sessions, because later opens append to the same file.
        file_.write("\r\n");
        file_.close();
    }
    open_ = false;
}

}  // namespace reports
