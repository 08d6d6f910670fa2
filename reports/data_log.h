#pragma once
// The CSV data log: one line per report cycle, appended to a file named by the callsign and
// the time saving started; an empty line when it is closed. The window opens and closes it,
// the report thread writes; a line that comes while it is closed is not written.

#include <QDateTime>
#include <QFile>
#include <QString>
#include <mutex>

namespace reports {

// DataLogName: callsign + "_VarkenData_" + "dd_MM_yyyy_HH'h'mm'mn'ss's.txt'", the callsign made fit
// for a file name of the current folder.
QString DataLogFileName(const QString& callsign, const QDateTime& when);

class DataLog {
public:
    // Opens path for appending (created when missing); the log counts as open even when the
    // file could not be opened (its lines are then lost): false with errorText then.
    bool open(const QString& path, QString* errorText = nullptr);
    // DataLogOpen.
    bool isOpen() const;
    QString name() const;
    // Report thread: the line and CR LF, when open; false when nothing was written.
    bool writeLine(const QString& line);
    // An empty line, then closed. Nothing when not open.
    void close();

private:
    mutable std::mutex lock_;
    QFile file_;
    bool open_ = false;
    QString name_;
};

}  // namespace reports
