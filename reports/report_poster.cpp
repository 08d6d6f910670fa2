/*
 * Sends one report body per post call as an HTTP POST through libcurl and reports the outcome as
 * sent, failed or aborted. Each post builds a fresh easy handle and adds it to the multi handle
 * the poster keeps for its lifetime. A perform-and-poll loop then drives the transfer, which lets
 * abort, from any thread, wake the wait and end it. Failures carry libcurl's text, the reply
 * status and a Windows Sockets number mapped from libcurl's code and the system error.
 * ParseReportHost and ReportHost::url turn the setting text into the address posted to.
 */
#include "reports/report_poster.h"

#include <QUrl>
#include <cerrno>
#include <curl/curl.h>
#include <mutex>
#include <utility>

namespace reports {

namespace {

void initCurl() {
    // call_once runs the process-wide libcurl init at most once, even when posters are built on
    // several threads.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Returning the full byte count tells libcurl every byte was handled; a smaller count would end
// the transfer with a write error.
size_t dropReply(char*, size_t size, size_t count, void*) { return size * count; }

// Windows Sockets numbers of the system errors a post meets.
constexpr std::pair<int, int> SystemErrorNumbers[] = {
    {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060},   {ECONNRESET, 10054},   {EPIPE, 10054},
    {ECONNABORTED, 10053}, {ENETUNREACH, 10051}, {EHOSTUNREACH, 10065}, {ENETDOWN, 10050},
};

// An unlisted system error, or 0, gives 0; ECONNRESET and EPIPE share one number.
int systemErrorNumber(int systemError) {
    for (const auto& [error, number] : SystemErrorNumbers)
        if (error == systemError)
            return number;
    return 0;
}

struct EasyHandle {
    CURL* handle = curl_easy_init();
    curl_slist* headers = nullptr;
    // post removes the easy handle from the multi handle on every path before this runs at its
    // return.
    ~EasyHandle() {
        curl_easy_cleanup(handle);
        curl_slist_free_all(headers);
    }
};

}  // namespace

QString ReportHost::url() const {
    QString u = scheme + QStringLiteral("://") + host;
    // Port 0 writes no ":port", so the scheme's default port applies.
    if (port > 0)
        u += QLatin1Char(':') + QString::number(port);
    return u + QLatin1String(ReportPath);
}

ReportHost ParseReportHost(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    const QUrl url = QUrl::fromUserInput(t.contains(QStringLiteral("://")) ? t : QStringLiteral("http://") + t);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QStringLiteral("http") && scheme != QStringLiteral("https")))
        return {};
    // port(0) gives 0 when the text names no port.
    return {scheme, url.host(), url.port(0)};
}

int SocketErrorNumber(int curlCode, int systemError) {
    switch (curlCode) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return 11001;
    case CURLE_OPERATION_TIMEDOUT: return 10060;
    // A failed connect with no system error reports 10061; with one, the table decides, so an
    // unlisted error gives 0.
    case CURLE_COULDNT_CONNECT: return systemError ? systemErrorNumber(systemError) : 10061;
    default: return systemErrorNumber(systemError);
    }
}

ReportPoster::ReportPoster(ReportHost host, PostTimeouts timeouts) : host_(std::move(host)), timeouts_(timeouts) {
    initCurl();
    // The global init runs before the multi handle is made, as libcurl needs it before any other
    // use.
    multi_ = curl_multi_init();
}

ReportPoster::~ReportPoster() { curl_multi_cleanup(static_cast<CURLM*>(multi_)); }

void ReportPoster::abort() {
    aborted_.store(true);
    // The wakeup ends a curl_multi_poll in progress at once rather than after its 1000 ms.
    // aborted_ is never reset, so the poster stays aborted.
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

PostResult ReportPoster::post(const QByteArray& body) {
    PostResult result;
    if (aborted_.load()) {
        result.outcome = PostResult::Aborted;
        return result;
    }
    const QByteArray url = host_.url().toUtf8();
    EasyHandle easy;
    CURL* h = easy.handle;
    easy.headers = curl_slist_append(easy.headers, "Content-Type: multipart/form-data");
    // "Expect:" with no value removes the Expect header libcurl would otherwise add for larger
    // bodies.
    easy.headers = curl_slist_append(easy.headers, "Expect:");
    curl_easy_setopt(h, CURLOPT_URL, url.constData());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_PROXY, "");  // the host of the setting, never one of the environment
    // NOSIGNAL keeps libcurl from using signals for its time-outs, which matters when posts run
    // off the main thread.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A name lookup that outlives the time-outs is left to end on its own: without this the
    // handle's clean-up waits for the resolver, long past the post's limit.
    curl_easy_setopt(h, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, easy.headers);
    curl_easy_setopt(h, CURLOPT_POST, 1L);
    // POSTFIELDS does not copy the bytes, so body must stay alive for the transfer; it does, since
    // post returns only after the handle is removed.
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.constData());
    // The explicit size keeps libcurl from using strlen, so a zero byte cannot cut the body short.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, dropReply);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeouts_.connectMs));
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(timeouts_.totalMs));

    CURLM* multi = static_cast<CURLM*>(multi_);
    curl_multi_add_handle(multi, h);
    CURLcode code = CURLE_OK;
    bool finished = false;
    // Each round performs, collects this handle's done message, then waits up to 1000 ms for
    // activity; aborted_ is checked before every round.
    while (!finished && !aborted_.load()) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            // A multi error goes through the failure path below as CURLE_FAILED_INIT.
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
                code = msg->data.result;
                finished = true;
            }
        }
        if (!finished)
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    // An abort that lands after the transfer finished does not count; the result then reflects the
    // transfer.
    if (!finished && aborted_.load()) {
        curl_multi_remove_handle(multi, h);
        result.outcome = PostResult::Aborted;
        result.message = QStringLiteral("aborted");
        return result;
    }
    long status = 0;
    long systemError = 0;
    // The status is 0 when no reply arrived, and it is stored on failures too.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &systemError);
    curl_multi_remove_handle(multi, h);
    result.httpStatus = status;
    if (code != CURLE_OK) {
        result.outcome = PostResult::Failed;
        result.socketError = SocketErrorNumber(code, static_cast<int>(systemError));
        result.message = QString::fromUtf8(curl_easy_strerror(code));
    } else if (status < 200 || status > 299) {
        result.outcome = PostResult::Failed;
        result.message = QStringLiteral("HTTP %1").arg(status);
    }
    return result;
}

}  // namespace reports
