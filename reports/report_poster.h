#pragma once
// The HTTP POST of a report: the raw XML bytes as the body under the bare header
// "Content-Type: multipart/form-data" (no boundary, no "Expect"), to the companion service's
// path on the host of the report setting. The reply is read and dropped.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

namespace reports {

constexpr const char* ReportPath = "/helmsark-ihm/helmsark-set.php";

// The companion service: scheme ("http" or "https"), host and port (0: the scheme's).
struct ReportHost {
    QString scheme = QStringLiteral("http");
    QString host;
    int port = 0;
    bool empty() const { return host.isEmpty(); }
    // scheme://host[:port] + the report path.
    QString url() const;
};

// "host", "host:port" or "scheme://host[:port]"; an empty text gives the empty host. A text
// that is none of these gives the empty host too.
ReportHost ParseReportHost(const QString& text);

struct PostTimeouts {
    int connectMs = 3000;
    int totalMs = 8000;
};

struct PostResult {
    enum Outcome { Sent, Failed, Aborted };
    Outcome outcome = Sent;
    int socketError = 0;  // the socket-error number an operator knows; 0 when the failure has none
    long httpStatus = 0;  // the reply's status, when one came
    QString message;      // what went wrong, for a log
};

// The socket-error number of a failure (Windows Sockets numbering: host not found 11001,
// refused 10061, timed out 10060, reset 10054, ...), from libcurl's result and the system
// error; 0 when it has none.
int SocketErrorNumber(int curlCode, int systemError);

class ReportPoster {
public:
    ReportPoster(ReportHost host, PostTimeouts timeouts);
    ReportPoster(const ReportPoster&) = delete;
    ReportPoster& operator=(const ReportPoster&) = delete;
    ~ReportPoster();

    const ReportHost& host() const { return host_; }

    // Posts body and waits for the reply, a failure or abort(). Any reply status other than
    // 2xx is a failure. Not for an empty host.
    PostResult post(const QByteArray& body);
    // Any thread: a post in flight returns Aborted at once, and so does every later one.
    void abort();

private:
    ReportHost host_;
    PostTimeouts timeouts_;
    std::atomic<bool> aborted_{false};
    void* multi_ = nullptr;  // CURLM
};

}  // namespace reports
