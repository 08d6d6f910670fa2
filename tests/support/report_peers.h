#pragma once
// Peers of the report tests: xmllint, ffprobe, socat, a PHP server that keeps every request it
// gets, the private-network check, and a window that records what the reports show.

#include "reports/web_reports.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkInterface>
#include <QProcess>
#include <QSize>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <gtest/gtest.h>
#include <mutex>
#include <signal.h>
#include <unistd.h>

// True when xmllint reads the document as well-formed XML.
inline bool xmlIsValid(const QByteArray& xml) {
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")});
    if (!lint.waitForStarted(5000))
        return false;
    lint.write(xml);
    lint.closeWriteChannel();
    lint.waitForFinished(10000);
    return lint.exitStatus() == QProcess::NormalExit && lint.exitCode() == 0;
}

// Sends one datagram to group:port through the loopback with socat.
inline void sendDatagram(const QByteArray& datagram, quint16 port) {
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("-u"), QStringLiteral("STDIN"),
                 QStringLiteral("UDP4-DATAGRAM:231.0.0.1:%1,ip-multicast-if=127.0.0.1").arg(port)});
    ASSERT_TRUE(socat.waitForStarted(5000));
    socat.write(datagram);
    socat.closeWriteChannel();
    ASSERT_TRUE(socat.waitForFinished(5000));
    ASSERT_EQ(socat.exitCode(), 0) << socat.readAllStandardError().toStdString();
}

// Width and height of a JPEG file as ffprobe reads them.
inline QSize probedSize(const QString& path) {
    QProcess probe;
    probe.start(
        QStringLiteral("ffprobe"),
        {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
         QStringLiteral("stream=codec_name,width,height"), QStringLiteral("-of"), QStringLiteral("csv=p=0"), path});
    if (!probe.waitForFinished(10000))
        return {};
    const QStringList f = QString::fromUtf8(probe.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
    if (f.size() != 3 || f[0] != QStringLiteral("mjpeg"))
        return {};
    return {f[1].toInt(), f[2].toInt()};
}

// The rows that Python's csv reader takes from a file when each has `columns` fields; -1 when
// it refuses the file or a row has another count.
inline int csvRowCount(const QString& path, int columns) {
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=[r for r in csv.reader(open(sys.argv[1],newline='')) if r]\n"
                                 "assert all(len(r)==int(sys.argv[2]) for r in rows), rows\nprint(len(rows))"),
                  path, QString::number(columns)});
    if (!python.waitForFinished(10000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toInt();
}

// Inside tools/in-private-net.sh the loopback is the only interface.
inline bool insidePrivateNet() {
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const auto& i : interfaces)
        if (!(i.flags() & QNetworkInterface::IsLoopBack))
            return false;
    return !interfaces.isEmpty();
}

#define SKIP_OUTSIDE_PRIVATE_NET()                                                            \
    do {                                                                                      \
        if (!insidePrivateNet())                                                              \
            GTEST_SKIP() << "opens sockets: run inside tools/in-private-net.sh (ctest does)"; \
    } while (0)

// Runs the GUI thread's events until done() or the time is up.
inline bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

inline void runEventsFor(int ms) {
    waitFor([] { return false; }, ms);
}

// A free TCP port of the loopback.
inline quint16 freeLoopbackPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// PHP's built-in server on 127.0.0.1 with a script that stores each request's request line
// and headers (req-NNNN.head) and raw body (req-NNNN.body), then answers by `mode`:
// "ok" (200), "500", or "hang" (answers after 30 s).
class PhpReportServer {
public:
    explicit PhpReportServer(const QString& mode = QStringLiteral("ok")) {
        port_ = freeLoopbackPort();
        QFile script(dir_.filePath(QStringLiteral("router.php")));
        script.open(QIODevice::WriteOnly);
        script.write(R"(<?php
$dir = __DIR__;
$n = count(glob("$dir/req-*.head"));
$head = $_SERVER['REQUEST_METHOD'] . ' ' . $_SERVER['REQUEST_URI'] . ' ' . $_SERVER['SERVER_PROTOCOL'] . "\n";
foreach (getallheaders() as $k => $v) $head .= "$k: $v\n";
file_put_contents(sprintf("%s/req-%04d.body", $dir, $n), file_get_contents('php://input'));
file_put_contents(sprintf("%s/tmp.head", $dir), $head);
rename("$dir/tmp.head", sprintf("%s/req-%04d.head", $dir, $n));
$mode = trim(file_get_contents("$dir/mode"));
if ($mode == 'hang') sleep(30);
if ($mode == '500') { http_response_code(500); echo "failed"; return true; }
echo "OK";
return true;
)");
        script.close();
        setMode(mode);
        server_.setWorkingDirectory(dir_.path());
        server_.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PHP_CLI_SERVER_WORKERS"), QStringLiteral("4"));
        server_.setProcessEnvironment(env);
        // A group of its own, so that its workers end with it.
        server_.setChildProcessModifier([] { ::setpgid(0, 0); });
        // No parsing of the body: php://input then holds it whatever its content type.
        server_.start(QStringLiteral("php"),
                      {QStringLiteral("-d"), QStringLiteral("enable_post_data_reading=0"), QStringLiteral("-S"),
                       QStringLiteral("127.0.0.1:%1").arg(port_), dir_.filePath(QStringLiteral("router.php"))});
        server_.waitForStarted(5000);
        // Ready when it accepts connections.
        waitFor(
            [this] {
                QTcpSocket s;
                s.connectToHost(QHostAddress::LocalHost, port_);
                return s.waitForConnected(100);
            },
            5000);
    }
    ~PhpReportServer() {
        if (server_.processId() > 0)
            ::kill(-static_cast<pid_t>(server_.processId()), SIGKILL);
        server_.kill();
        server_.waitForFinished(2000);
    }
    void setMode(const QString& mode) {
        QFile f(dir_.filePath(QStringLiteral("mode")));
        f.open(QIODevice::WriteOnly);
        f.write(mode.toUtf8());
    }
    quint16 port() const { return port_; }
    reports::ReportHost host() const { return {QStringLiteral("http"), QStringLiteral("127.0.0.1"), port_}; }
    int requestCount() const { return QDir(dir_.path()).entryList({QStringLiteral("req-*.head")}, QDir::Files).size(); }
    QByteArray head(int i) const { return read(QStringLiteral("req-%1.head").arg(i, 4, 10, QLatin1Char('0'))); }
    QByteArray body(int i) const { return read(QStringLiteral("req-%1.body").arg(i, 4, 10, QLatin1Char('0'))); }
    QString bodyPath(int i) const {
        return dir_.filePath(QStringLiteral("req-%1.body").arg(i, 4, 10, QLatin1Char('0')));
    }

private:
    QByteArray read(const QString& name) const {
        QFile f(dir_.filePath(name));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    QTemporaryDir dir_;
    QProcess server_;
    quint16 port_ = 0;
};

// A window whose controls are plain fields; what the reports show is recorded.
class RecordingReportWindow : public reports::ReportWindow {
public:
    reports::ReportControls controls;
    int snapshots = 0;
    QString SizeMemStream, NbWebErrTxt, TxtErrorNumber, SizeString;
    int switchOffs = 0;
    int pictureStops = 0;
    QStringList memo1;

    reports::ReportControls reportControls() override {
        ++snapshots;
        return controls;
    }
    void setSizeMemStream(const QString& t) override { SizeMemStream = t; }
    void setNbWebErrTxt(const QString& t) override { NbWebErrTxt = t; }
    void setTxtErrorNumber(const QString& t) override { TxtErrorNumber = t; }
    void setSizeString(const QString& t) override { SizeString = t; }
    void switchWebReportsOff() override {
        ++switchOffs;
        controls.WebOnOffBtn = false;
    }
    void stopPictureReports() override { ++pictureStops; }
    void addMemo1Line(const QString& line) override { memo1 << line; }
};
