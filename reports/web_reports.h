#pragma once
// The reception reports of the two switches: while the web or the save switch is on, the
// report thread wakes every 400 ms, takes a snapshot of what the window shows (on the GUI
// thread), builds the report, appends its line to the data log (save on) and posts it (web
// on). Picture reports go to the same service through a sender of their own, one at a time.

#include "reports/data_log.h"
#include "reports/gui_call.h"
#include "reports/reception_report.h"
#include "reports/report_poster.h"

#include <QObject>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace reports {

// The window as the reports see it; every call comes on the GUI thread.
class ReportWindow {
public:
    virtual ~ReportWindow() = default;
    // What the window shows now (the snapshot before each report).
    virtual ReportControls reportControls() = 0;
    virtual void setSizeMemStream(const QString& text) = 0;   // size of the last report
    virtual void setNbWebErrTxt(const QString& text) = 0;     // failed posts ("WebEr")
    virtual void setTxtErrorNumber(const QString& text) = 0;  // last socket-error number
    virtual void setSizeString(const QString& text) = 0;      // size of the last picture report
    // WebOnOffBtn Tag 0 with the picture of BoutonOrangeOut (reports no longer posted).
    virtual void switchWebReportsOff() = 0;
    // ChoixImage to "Stop" (which runs its click handler).
    virtual void stopPictureReports() = 0;
    virtual void addMemo1Line(const QString& line) = 0;
};

// Shared by the report thread, the picture sender and the window.
struct WebReportState {
    std::atomic<uint16_t> WebErrorCount{0};  // failed posts of both senders
    DataLog dataLog;
    ReportHost host;  // empty: nothing is posted
    PostTimeouts timeouts;
    std::atomic<bool> noHostLogged{false};  // the one line of an empty host, once a run
};

// A failed post counted: WebErrorCount + 1 (16 bits) and what the window shows of it.
struct CountedFailure {
    uint16_t count = 0;
    QString NbErrTxt;
    std::optional<QString> errorNumber;  // when the failure has a socket-error number
    bool switchOff = false;              // host not found with more than four failures
};
CountedFailure CountFailedPost(std::atomic<uint16_t>& WebErrorCount, const PostResult& result);

// Logged once by a sender that finds no report host.
extern const char* const NoReportHostLine;

// The report thread.
class TWebThread {
public:
    static constexpr int CycleMs = 400;

    // Starts running at once. `gui` is an object of the GUI thread (the window).
    TWebThread(ReportWindow& window, WebReportState& state, QObject* gui);
    TWebThread(const TWebThread&) = delete;
    TWebThread& operator=(const TWebThread&) = delete;
    ~TWebThread();

    // GUI thread: ends the loop, aborts a post in flight, releases a pending snapshot call and
    // waits for the thread. Returns within the time it takes to drop a connection.
    void stop();

private:
    void Execute();
    bool sleepCycle();
    void postReport(const QByteArray& xml);

    ReportWindow& window_;
    WebReportState& state_;
    GuiCaller gui_;
    ReportPoster poster_;
    std::mutex sleepLock_;
    std::condition_variable wake_;
    std::atomic<bool> terminated_{false};
    // Shown by ShowCounters.
    QString sizeTxt = QStringLiteral("=======");
    QString NumErrTxt = QStringLiteral(".....");
    QString NbErrTxt = QStringLiteral("0");
    std::thread thread_;
};

// The window's side of both reports: the two switches, the data log and the picture sender.
class WebReports {
public:
    WebReports(ReportWindow& window, QObject* gui);
    ~WebReports();

    WebReportState& state() { return state_; }
    bool threadRunning() const { return thread_ != nullptr; }

    // XMLClick: either switch on restarts the report thread and opens the data log when saving
    // starts; both off stop it; saving off closes the log. `callsign` names the log.
    void XMLClick(bool webOn, bool saveOn, const QString& callsign,
                  const QDateTime& now = QDateTime::currentDateTime());

    // SendPOstPhoto: posts a picture report off the GUI thread. False, and nothing sent, while
    // the last one is still in flight.
    bool postPicture(const QByteArray& xml);
    bool pictureInFlight() const { return pictureBusy_.load(); }

    // Shut-down: the thread and the picture post stopped, the log closed.
    void stop();

private:
    void stopThread();
    void stopPicture();

    ReportWindow& window_;
    QObject* gui_;
    WebReportState state_;
    std::unique_ptr<TWebThread> thread_;
    // The picture sender: one post at a time on a thread of its own.
    GuiCaller pictureGui_;
    std::unique_ptr<ReportPoster> picturePoster_;
    std::atomic<bool> pictureBusy_{false};
    std::thread pictureThread_;
};

}  // namespace reports
