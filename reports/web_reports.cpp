/*
 * Builds and sends the reception reports, and counts the posts that fail. While a switch is on,
 * TWebThread wakes every CycleMs and reads the window's controls through a call on the GUI thread.
 * It then builds a report, writes its line to the data log and posts its XML. WebReports starts
 * and stops that thread through XMLClick, and it runs picture posts one at a time on a thread of
 * its own. Both senders add their failures to the WebErrorCount of the one WebReportState, and
 * they pass any window update back to the GUI thread by posting it.
 */
#include "reports/web_reports.h"

#include <QDir>

namespace reports {

const char* const NoReportHostLine = "Web reports: no report host is set, nothing is sent";

CountedFailure CountFailedPost(std::atomic<uint16_t>& WebErrorCount, const PostResult& result) {
    CountedFailure f;
    // fetch_add returns the old value, so count is the new total: 4 before gives 5. The 16-bit
    // counter wraps, so a failure at 65535 gives 0.
    f.count = static_cast<uint16_t>(WebErrorCount.fetch_add(1) + 1);
    f.NbErrTxt = QString::number(f.count);
    if (result.socketError != 0)
        f.errorNumber = QString::number(result.socketError);
    // Only socket error 11001 switches off, from the fifth counted failure on. After a wrap the
    // count must pass 4 again.
    f.switchOff = result.socketError == 11001 && f.count > 4;
    return f;
}

TWebThread::TWebThread(ReportWindow& window, WebReportState& state, QObject* gui)
    : window_(window), state_(state), gui_(gui), poster_(state.host, state.timeouts) {
    // The thread starts in the body, after every member is built, because Execute uses them at
    // once.
    thread_ = std::thread([this] { Execute(); });
}

TWebThread::~TWebThread() { stop(); }

void TWebThread::stop() {
    {
        // terminated_ is set under the lock the sleeper waits with, so the wake cannot fall
        // between its check of the flag and its wait.
        std::lock_guard lock(sleepLock_);
        terminated_.store(true);
    }
    wake_.notify_all();
    // These unblock a post in flight and a pending GUI call, so that the join below does not wait
    // for them to finish.
    poster_.abort();
    gui_.cancel();
    if (thread_.joinable())
        thread_.join();
}

bool TWebThread::sleepCycle() {
    std::unique_lock lock(sleepLock_);
    // wait_for with a predicate returns that predicate. A plain timeout therefore gives true (run
    // another cycle), and stop() gives false.
    return !wake_.wait_for(lock, std::chrono::milliseconds(CycleMs), [this] { return terminated_.load(); });
}

void TWebThread::Execute() {
    while (sleepCycle()) {
        ReportControls controls;
        // A GUI call that was cancelled returns false and ends the loop.
        if (!gui_.call([&] { controls = window_.reportControls(); }))
            break;
        const ReportValues values = ReadFormValues(controls);
        const ReceptionReport report = BuildReceptionReport(controls, values, QTime::currentTime());
        if (values.SaveOn)
            state_.dataLog.writeLine(report.dataLogLine);
        if (values.WebOn)
            postReport(report.xml);
    }
}

void TWebThread::postReport(const QByteArray& xml) {
    // The posted lambdas capture the window, not this thread object.
    ReportWindow* w = &window_;
    sizeTxt = QString::number(xml.size());
    if (poster_.host().empty()) {
        // exchange returns the old flag, so only the first sender that finds no host logs the
        // line.
        if (!state_.noHostLogged.exchange(true))
            gui_.post([w] { w->addMemo1Line(QString::fromLatin1(NoReportHostLine)); });
    } else {
        const PostResult result = poster_.post(xml);
        // An aborted post (from stop) leaves the counters and the window as they are.
        if (result.outcome == PostResult::Aborted)
            return;
        if (result.outcome == PostResult::Failed) {
            const CountedFailure f = CountFailedPost(state_.WebErrorCount, result);
            NbErrTxt = f.NbErrTxt;
            if (f.errorNumber)
                NumErrTxt = *f.errorNumber;
            if (f.switchOff)
                gui_.post([w] { w->switchWebReportsOff(); });
        }
    }
    // The texts are copied in because the lambda runs later on the GUI thread, while the members
    // may change.
    gui_.post([w, size = sizeTxt, count = NbErrTxt, number = NumErrTxt] {
        w->setSizeMemStream(size);
        w->setNbWebErrTxt(count);
        w->setTxtErrorNumber(number);
    });
}

WebReports::WebReports(ReportWindow& window, QObject* gui) : window_(window), gui_(gui), pictureGui_(gui) {}

WebReports::~WebReports() { stop(); }

void WebReports::stopThread() { thread_.reset(); }

void WebReports::XMLClick(bool webOn, bool saveOn, const QString& callsign, const QDateTime& now) {
    // The old thread is stopped and joined before a new one is made, so two report threads never
    // share the state.
    stopThread();
    if (webOn || saveOn) {
        thread_ = std::make_unique<TWebThread>(window_, state_, gui_);
        if (saveOn && !state_.dataLog.isOpen()) {
            const QString name = DataLogFileName(callsign, now);
            QString error;
            if (!state_.dataLog.open(name, &error))
                window_.addMemo1Line(
                    QStringLiteral("Data log not written: %1 (%2)").arg(QDir::current().absoluteFilePath(name), error));
        }
    } else {
        window_.setSizeMemStream(QStringLiteral("----------"));
    }
    if (!saveOn)
        state_.dataLog.close();
}

bool WebReports::postPicture(const QByteArray& xml) {
    // While a post is in flight, the caller gets false and nothing is sent.
    if (pictureBusy_.load())
        return false;
    // The last thread has finished but must be joined, because assigning to a joinable std::thread
    // terminates.
    if (pictureThread_.joinable())
        pictureThread_.join();
    window_.setSizeString(QString::number(xml.size()));
    if (state_.host.empty()) {
        if (!state_.noHostLogged.exchange(true))
            window_.addMemo1Line(QString::fromLatin1(NoReportHostLine));
        return true;
    }
    // The poster is replaced only after the join, so the running thread never loses its poster.
    picturePoster_ = std::make_unique<ReportPoster>(state_.host, state_.timeouts);
    // busy is set before the thread starts, so a call that comes meanwhile is refused.
    pictureBusy_.store(true);
    pictureThread_ = std::thread([this, xml, poster = picturePoster_.get()] {
        const PostResult result = poster->post(xml);
        if (result.outcome == PostResult::Failed) {
            const CountedFailure f = CountFailedPost(state_.WebErrorCount, result);
            pictureGui_.post([w = &window_, f] {
                w->setNbWebErrTxt(f.NbErrTxt);
                if (f.errorNumber)
                    w->setTxtErrorNumber(*f.errorNumber);
                if (f.switchOff)
                    w->stopPictureReports();
            });
        }
        pictureBusy_.store(false);
    });
    return true;
}

void WebReports::stopPicture() {
    // Aborting first lets the join return without waiting for a whole post.
    if (picturePoster_)
        picturePoster_->abort();
    if (pictureThread_.joinable())
        pictureThread_.join();
}

void WebReports::stop() {
    // The report thread stops before the log closes, so no line is written after the close.
    stopThread();
    pictureGui_.cancel();
    stopPicture();
    state_.dataLog.close();
}

}  // namespace reports
