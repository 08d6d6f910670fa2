// The report thread and the posts against a real HTTP server (PHP's built-in server) in the
// private network namespace, and the data log it writes.
#include "support/report_peers.h"
#include "support/qt_printers.h"

#include <QRegularExpression>
#include <QUdpSocket>

#include <cstdlib>
#include <future>

using namespace reports;

namespace {

// All counts are "0", the state is DVB-S2 and the LEDs are green, so reports differ only in the
// frequency passed and what a test changes. The data-log test expects -51 from -51.2, 91 from
// CnX10 and 2/3 from the FEC text.
ReportControls figures(const QString& frequency) {
    ReportControls c;
    c.WebOnOffBtn = true;
    c.mskFrequency = frequency;
    c.StAGC1Unit = QStringLiteral("812 U");
    c.MeterLevel1 = -51.2;
    c.StNoise = QStringLiteral("9.1dB");
    c.CnX10 = 91;
    c.SymbolRateKs = 333;
    c.NbErr1Txt = c.NbErr2Txt = c.NbErr3Txt = QStringLiteral("0");
    c.DemodStateTxt = QStringLiteral("DVB-S2");
    c.DVBmodeRg = 1;
    c.FecTxt = QStringLiteral("QPSK  2/3 S P");
    c.zLedCarrierGreen = c.zLedSyncGreen = c.zLedTSdataStatusGreen = true;
    c.BoardType = 5;
    c.ModelPlus = true;
    c.settings.OM_ID = QStringLiteral("F4XYZ");
    c.settings.Locator = QStringLiteral("JN18du");
    c.settings.ForumPassword = QStringLiteral("Kelpmint");
    c.settings.version = QStringLiteral("V0.9");
    return c;
}

// The document carries no time, so an empty time gives the same bytes as the thread's own report
// for the same controls.
QByteArray reportFor(const ReportControls& c) { return BuildReceptionReport(c, ReadFormValues(c), {}).xml; }

class WebReportsTest : public ::testing::Test {
protected:
    // Runs in a temporary directory, because the data log is named without a directory; the two
    // time-outs are short so that failures come within the tests' waits.
    void SetUp() override {
        if (!insidePrivateNet())
            GTEST_SKIP() << "opens sockets: run inside tools/in-private-net.sh (ctest does)";
        previousDir_ = QDir::currentPath();
        QDir::setCurrent(workDir_.path());
        window_.controls = figures(QStringLiteral("10491500"));
        reports_ = std::make_unique<WebReports>(window_, &gui_);
        reports_->state().timeouts = {1000, 1500};
    }
    void TearDown() override {
        reports_.reset();
        if (!previousDir_.isEmpty())
            QDir::setCurrent(previousDir_);
    }
    void startWeb(const ReportHost& host) {
        reports_->state().host = host;
        // Switches web reports on with saving off, under the OM ID.
        reports_->XMLClick(true, false, QStringLiteral("F4XYZ"));
    }

    QObject gui_;
    QTemporaryDir workDir_;
    QString previousDir_;
    RecordingReportWindow window_;
    std::unique_ptr<WebReports> reports_;
};

}  // namespace

TEST_F(WebReportsTest, ReportsArriveEveryCycleByteForByte) {
    PhpReportServer server;
    startWeb(server.host());
    ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 1; }, 3000));
    // The controls change after the first post; from the third request on, the body must carry the
    // new frequency and MER.
    window_.controls = figures(QStringLiteral("10492750"));  // the next reports carry the new figure
    window_.controls.CnX10 = 55;
    window_.controls.StNoise = QStringLiteral("5.5dB");
    ASSERT_TRUE(waitFor([&] { return server.requestCount() >= 3; }, 3000));
    reports_->XMLClick(false, false, QStringLiteral("F4XYZ"));
    // Stopping puts the size text back to dashes.
    EXPECT_EQ(window_.SizeMemStream, QStringLiteral("----------"));

    // The expected bodies are rebuilt from the same controls, so any difference in bytes fails.
    const QByteArray first = reportFor(figures(QStringLiteral("10491500")));
    const QByteArray last = reportFor(window_.controls);
    EXPECT_EQ(server.body(0), first);
    EXPECT_EQ(server.body(2), last);
    EXPECT_TRUE(last.contains("<Freq>10492750 kHz</Freq>"));
    EXPECT_TRUE(last.contains("<MER>5.5dB</MER>"));
    for (int i = 0; i < 3; ++i) {
        QProcess lint;
        // xmllint checks each stored body for well-formed XML, and --noout keeps it from printing
        // the document.
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), server.bodyPath(i)});
        ASSERT_TRUE(lint.waitForFinished(10000));
        EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
    }

    // The request: the path, the bare content type, the body's length, no Expect.
    const QList<QByteArray> head = server.head(2).split('\n');
    EXPECT_EQ(head[0], "POST /helmsark-ihm/helmsark-set.php HTTP/1.1");
    const QByteArray headers = server.head(2);
    EXPECT_TRUE(headers.contains("\nHost: 127.0.0.1:" + QByteArray::number(server.port()) + "\n"));
    EXPECT_TRUE(headers.contains("\nContent-Type: multipart/form-data\n")) << headers.toStdString();
    EXPECT_TRUE(headers.contains("\nContent-Length: " + QByteArray::number(last.size()) + "\n"));
    EXPECT_FALSE(headers.contains("boundary"));
    EXPECT_FALSE(headers.toLower().contains("expect:"));

    // Successful posts leave the error count at zero and the error number text at dots.
    EXPECT_EQ(window_.NbWebErrTxt, QStringLiteral("0"));
    EXPECT_EQ(window_.TxtErrorNumber, QStringLiteral("....."));
    EXPECT_EQ(reports_->state().WebErrorCount.load(), 0);
}

TEST_F(WebReportsTest, FailuresAreCountedAndShown) {
    struct Case {
        const char* what;
        std::function<ReportHost()> host;
        QString errorNumber;
    };
    PhpReportServer failing(QStringLiteral("500"));
    const quint16 closedPort = freeLoopbackPort();
    // A 500 reply is a failure without a socket error number, so the text stays at dots; a refused
    // connection shows 10061.
    const Case cases[] = {
        {"error reply", [&] { return failing.host(); }, QStringLiteral(".....")},
        {"refused",
         [&] {
             return ReportHost{QStringLiteral("http"), QStringLiteral("127.0.0.1"), closedPort};
         },
         QStringLiteral("10061")},
    };
    for (const auto& c : cases) {
        reports_->state().WebErrorCount = 10;  // above 4: these failures never switch off
        window_.controls.WebOnOffBtn = true;
        window_.TxtErrorNumber.clear();
        startWeb(c.host());
        // Waiting for 12 means two more failures were counted on top of the 10 set above.
        EXPECT_TRUE(waitFor([&] { return reports_->state().WebErrorCount.load() >= 12; }, 3000)) << c.what;
        reports_->XMLClick(false, false, {});
        EXPECT_EQ(window_.switchOffs, 0) << c.what;
        EXPECT_EQ(window_.TxtErrorNumber, c.errorNumber) << c.what;
        EXPECT_GE(window_.NbWebErrTxt.toInt(), 11) << c.what;
    }
    EXPECT_GE(failing.requestCount(), 2);
}

TEST_F(WebReportsTest, HostNotFoundFiveTimesSwitchesWebReportsOff) {
    // The .invalid domain never resolves, so each post fails as host not found.
    startWeb({QStringLiteral("http"), QStringLiteral("report-host.invalid"), 80});
    ASSERT_TRUE(waitFor([&] { return window_.switchOffs > 0; }, 5000));
    // Web reports switch off at the fifth failure, so the count stops at 5.
    EXPECT_EQ(reports_->state().WebErrorCount.load(), 5);
    EXPECT_EQ(window_.TxtErrorNumber, QStringLiteral("11001"));
    EXPECT_EQ(window_.NbWebErrTxt, QStringLiteral("5"));
    // The thread runs on; from the next snapshot on nothing is posted.
    const int snapshots = window_.snapshots;
    // Two more snapshots after the switch-off, with the count unchanged, show that nothing is
    // posted while the thread still asks for snapshots.
    ASSERT_TRUE(waitFor([&] { return window_.snapshots >= snapshots + 2; }, 3000));
    EXPECT_EQ(reports_->state().WebErrorCount.load(), 5);
    EXPECT_EQ(window_.switchOffs, 1);
    EXPECT_TRUE(reports_->threadRunning());
}

TEST_F(WebReportsTest, PostPastTheTimeoutFailsAndStopAbortsAPostInFlight) {
    PhpReportServer server(QStringLiteral("hang"));
    startWeb(server.host());
    // Past the total time-out: a failure numbered "timed out".
    EXPECT_TRUE(waitFor([&] { return window_.TxtErrorNumber == QStringLiteral("10060"); }, 4000));
    EXPECT_EQ(reports_->state().WebErrorCount.load(), 1);

    // A stop while a post hangs returns at once.
    const int requests = server.requestCount();
    // Waits until the next post is in flight before stopping.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() > requests; }, 3000));
    QElapsedTimer t;
    t.start();
    reports_->XMLClick(false, false, {});
    // Stopping aborts the hanging post instead of waiting for its time-out.
    EXPECT_LT(t.elapsed(), 500);
    EXPECT_FALSE(reports_->threadRunning());
}

TEST_F(WebReportsTest, StopReleasesAThreadWaitingForItsSnapshot) {
    // Without a host nothing is posted, so the only thing the thread waits on is its snapshot call
    // to the GUI thread.
    startWeb({});
    // The GUI thread serves nothing now: the thread's snapshot call waits.
    QThread::msleep(TWebThread::CycleMs + 200);
    QElapsedTimer t;
    t.start();
    reports_->stop();
    EXPECT_LT(t.elapsed(), 500);
    // The snapshot call never ran, so no snapshot was taken.
    EXPECT_EQ(window_.snapshots, 0);
    runEventsFor(50);  // the queued call is dropped
    EXPECT_EQ(window_.snapshots, 0);
}

TEST_F(WebReportsTest, WithoutHostNothingIsPostedAndOneLineLogged) {
    startWeb({});
    // Four snapshots without a host produce one memo line in all, not one per cycle.
    ASSERT_TRUE(waitFor([&] { return window_.snapshots >= 4; }, 3000));
    EXPECT_EQ(window_.memo1, QStringList{QString::fromLatin1(NoReportHostLine)});
    EXPECT_EQ(reports_->state().WebErrorCount.load(), 0);
    // The size text still shows the report's length even though nothing is posted.
    EXPECT_EQ(window_.SizeMemStream.toInt(), reportFor(window_.controls).size());
}

TEST_F(WebReportsTest, DataLogOneLinePerCycleUntilSavingStops) {
    window_.controls.WebOnOffBtn = false;
    window_.controls.SaveOnOffBtn = true;
    const QDateTime start(QDate(2026, 12, 10), QTime(14, 5, 9));
    // Saving on, with a start time: the log file's name is built from the OM ID and that time.
    reports_->XMLClick(false, true, QStringLiteral("F4XYZ"), start);
    const QString name = QStringLiteral("F4XYZ_VarkenData_10_12_2026_14h05mn09s.txt");
    EXPECT_EQ(reports_->state().dataLog.name(), name);
    ASSERT_TRUE(waitFor([&] { return window_.snapshots >= 2; }, 3000));

    // Web switched on while saving: the thread restarts, the log stays the same file.
    window_.controls.WebOnOffBtn = true;
    // The second click's later time does not rename the log, which is already open.
    reports_->XMLClick(true, true, QStringLiteral("F4XYZ"), start.addSecs(60));
    EXPECT_EQ(reports_->state().dataLog.name(), name);
    ASSERT_TRUE(waitFor([&] { return window_.snapshots >= 4; }, 3000));
    // With both off, the thread stops and the log closes.
    reports_->XMLClick(false, false, QStringLiteral("F4XYZ"));
    EXPECT_FALSE(reports_->state().dataLog.isOpen());
    EXPECT_EQ(window_.SizeMemStream, QStringLiteral("----------"));
    EXPECT_EQ(window_.memo1, QStringList{QString::fromLatin1(NoReportHostLine)});

    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Closing added an empty line after the last "\r\n".
    EXPECT_TRUE(text.endsWith(",1\r\n\r\n")) << text.toStdString();
    // Splitting on '\n' leaves "\r" from the blank closing line and an empty piece after it, hence
    // the minus two below. At least four data lines must be present, because four snapshots were
    // waited for.
    const QList<QByteArray> lines = text.split('\n');
    ASSERT_GE(lines.size(), 4 + 2);
    // Each line holds the OM ID, the time with milliseconds, RF level -51, CnX10 91, VBER 0, both
    // error texts from zero counts, the lock flags, the FEC rate and TS OK, ending with the '\r'
    // left by the split.
    const QRegularExpression line(
        QStringLiteral("^F4XYZ,\\d\\d:\\d\\d:\\d\\d:\\d{3},-51,91,0,LDPC_0,BCH_0,1,1,2/3,1\r$"));
    for (int i = 0; i < lines.size() - 2; ++i)
        EXPECT_TRUE(line.match(QString::fromUtf8(lines[i])).hasMatch()) << lines[i].toStdString();

    // A spreadsheet-style reader takes it: eleven columns a row.
    EXPECT_EQ(csvRowCount(name, 11), lines.size() - 2);
}

TEST_F(WebReportsTest, PictureReportsOneInFlightAndCountedWithTheReports) {
    PhpReportServer server(QStringLiteral("hang"));
    reports_->state().host = server.host();
    const QByteArray picture = "<?xml version=\"1.0\"?><VarkenReport/>";
    // A picture post starts at once, and the size text shows its length.
    ASSERT_TRUE(reports_->postPicture(picture));
    EXPECT_EQ(window_.SizeString, QString::number(picture.size()));
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }, 3000));
    EXPECT_TRUE(reports_->pictureInFlight());
    // Only one picture post runs at a time, so a second is refused while the first hangs.
    EXPECT_FALSE(reports_->postPicture(picture));  // the last one is still in flight
    EXPECT_EQ(server.body(0), picture);
    EXPECT_TRUE(server.head(0).contains("\nContent-Type: multipart/form-data\n"));

    // Past the time-out: counted in the shared count; host not found with more than four
    // failures stops the pictures.
    ASSERT_TRUE(waitFor([&] { return !reports_->pictureInFlight(); }, 3000));
    // The picture's time-out is counted in the same WebErrorCount as the reports and shows 10060.
    ASSERT_TRUE(waitFor([&] { return window_.NbWebErrTxt == QStringLiteral("1"); }, 1000));
    EXPECT_EQ(window_.TxtErrorNumber, QStringLiteral("10060"));
    reports_->state().host = {QStringLiteral("http"), QStringLiteral("report-host.invalid"), 0};
    // Starting from 3, the next two failures make 4 and 5. Only the fifth, more than four, stops
    // the pictures, and picture failures never switch web reports off.
    reports_->state().WebErrorCount = 3;
    for (const int count : {4, 5}) {
        ASSERT_TRUE(reports_->postPicture(picture));
        ASSERT_TRUE(waitFor([&] { return window_.NbWebErrTxt == QString::number(count); }, 3000));
        EXPECT_EQ(window_.TxtErrorNumber, QStringLiteral("11001"));
        EXPECT_EQ(window_.pictureStops, count == 5 ? 1 : 0);
    }
    EXPECT_EQ(window_.switchOffs, 0);
}

TEST(ReportPoster, SocketErrorNumbersAnOperatorKnows) {
    struct Case {
        int curl;
        int system;
        int number;
    };
    // Codes 6, 7, 28, 55 and 56 are libcurl's resolve, connect, time-out, send and receive errors.
    // Code 7 gives 10065 only with EHOSTUNREACH and 10061 otherwise. Send and receive errors with
    // EPIPE or ECONNRESET give 10054, while codes 52 and 22 give 0, meaning no socket error.
    const Case cases[] = {
        {6, 0, 11001},             // could not resolve the host
        {7, ECONNREFUSED, 10061},  // could not connect: refused
        {7, 0, 10061},
        {7, EHOSTUNREACH, 10065},
        {28, 0, 10060},  // timed out
        {28, ETIMEDOUT, 10060},
        {56, ECONNRESET, 10054},  // receive failure: reset
        {55, EPIPE, 10054},
        {52, 0, 0},  // empty reply: no socket error
        {22, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SocketErrorNumber(c.curl, c.system), c.number) << c.curl << "/" << c.system;
}

namespace {

// The first name server of the system's resolver set-up (the resolver's own default without one).
QString nameServer() {
    QFile conf(QStringLiteral("/etc/resolv.conf"));
    if (conf.open(QIODevice::ReadOnly))
        for (const QByteArray& line : conf.readAll().split('\n')) {
            // simplified() collapses runs of spaces and tabs, so splitting on single spaces still
            // gives the keyword first and the address second.
            const QList<QByteArray> f = line.simplified().split(' ');
            if (f.size() >= 2 && f[0] == "nameserver")
                return QString::fromLatin1(f[1]);
        }
    return QStringLiteral("127.0.0.1");
}

// Set only in the child run, it selects the branch that plays the silent name server.
constexpr const char* SilentResolverVariable = "VARKENDALE_SILENT_RESOLVER";

}  // namespace

// A name server that takes the question and never answers: the post ends within its own limits
// and does not wait for the lookup to give up (30 s here). The post runs in a network
// namespace of its own in which the name server's address is on the loopback.
TEST(ReportPoster, LookupThatNeverAnswersEndsWithinTheLimits) {
    // Child branch: the name server's address is on this namespace's loopback, so binding port 53
    // there takes every lookup, and the socket never reads or answers.
    if (std::getenv(SilentResolverVariable)) {
        QUdpSocket silent;
        ASSERT_TRUE(silent.bind(QHostAddress(nameServer()), 53)) << silent.errorString().toStdString();
        // RES_OPTIONS makes the resolver wait 30 s with a single attempt, far beyond the poster's
        // limits.
        setenv("RES_OPTIONS", "timeout:30 attempts:1", 1);
        ReportPoster poster({QStringLiteral("http"), QStringLiteral("reports.example.org"), 80}, {300, 800});
        // The post runs on its own thread so the wait below can bound it; ten seconds is well
        // under the resolver's thirty.
        auto post = std::async(std::launch::async, [&] { return poster.post("<report/>"); });
        ASSERT_EQ(post.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_EQ(post.get().outcome, PostResult::Failed);
        return;
    }
    SKIP_OUTSIDE_PRIVATE_NET();
    // Parent branch: unshare -r -n gives the child its own user and network namespace with root
    // mapped. The shell brings lo up, puts the name server's address on it ($1) and execs this
    // test binary ($0) with only this test selected.
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(SilentResolverVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("-r"), QStringLiteral("-n"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("ip link set lo up && ip addr add \"$1\"/32 dev lo && exec \"$0\" "
                                "--gtest_filter=ReportPoster.LookupThatNeverAnswersEndsWithinTheLimits"),
                 QCoreApplication::applicationFilePath(), nameServer()});
    ASSERT_TRUE(child.waitForFinished(60'000));
    const QString output = QString::fromLocal8Bit(child.readAll());
    // A non-zero exit before gtest printed any test start means the namespace could not be made,
    // so the test is skipped instead of failed.
    if (child.exitCode() != 0 && !output.contains(QStringLiteral("[ RUN      ]")))
        GTEST_SKIP() << "no network namespace of its own here: " << output.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
}

TEST(ReportPoster, HostSetting) {
    struct Case {
        const char* text;
        const char* url;
    };
    // Blank text gives no host, and a scheme other than http or https gives none either. The
    // scheme defaults to http, is matched in any case and written in lower case, and https is
    // kept. A port is kept, and the fixed path is appended.
    const Case cases[] = {
        {"", ""},
        {"  ", ""},
        {"reports.example.org", "http://reports.example.org/helmsark-ihm/helmsark-set.php"},
        {"reports.example.org:8080", "http://reports.example.org:8080/helmsark-ihm/helmsark-set.php"},
        {"https://reports.example.org", "https://reports.example.org/helmsark-ihm/helmsark-set.php"},
        {"HTTP://127.0.0.1:81", "http://127.0.0.1:81/helmsark-ihm/helmsark-set.php"},
        {"ftp://reports.example.org", ""},
    };
    for (const auto& c : cases) {
        const ReportHost host = ParseReportHost(QString::fromLatin1(c.text));
        EXPECT_EQ(host.empty() ? QString() : host.url(), QString::fromLatin1(c.url)) << c.text;
    }
}

TEST(DataLog, LinesOnlyWhileOpenAndAnEmptyLineAtTheEnd) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    DataLog log;
    // Writing before open fails and writes nothing.
    EXPECT_FALSE(log.writeLine(QStringLiteral("before")));
    ASSERT_TRUE(log.open(path));
    EXPECT_TRUE(log.writeLine(QStringLiteral("a,1")));
    log.close();
    EXPECT_FALSE(log.writeLine(QStringLiteral("while closed")));
    // Reopening the same path appends instead of truncating.
    ASSERT_TRUE(log.open(path));  // appended
    EXPECT_TRUE(log.writeLine(QStringLiteral("b,2")));
    log.close();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line ends in CRLF, and each close adds a blank CRLF line.
    EXPECT_EQ(f.readAll(), QByteArray("a,1\r\n\r\nb,2\r\n\r\n"));

    // A file that cannot be made: open all the same, lines lost, the reason given.
    QString error;
    // open returns false and gives the reason, yet the log counts as open, so writes fail until
    // close.
    EXPECT_FALSE(log.open(dir.filePath(QStringLiteral("no/such/dir.txt")), &error));
    EXPECT_TRUE(log.isOpen());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(log.writeLine(QStringLiteral("lost")));
    log.close();
    EXPECT_FALSE(log.isOpen());
}
