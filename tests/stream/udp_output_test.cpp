// TS over UDP: the local-address choice, the sender's set-up and its status line, the
// symbol-rate rule, and the datagrams of the reader, read back on the loopback by a socket
// and by ffprobe. Sockets bind and send only on 127.0.0.1 (or a group routed on lo inside
// the private network namespace that ctest runs in).
#include "reader_rig.h"
#include "stream/psi_report.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpServer>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <set>

using namespace stream;

namespace {

// The 70-character line of x's that the setup report writes into the window memo as its first and
// last lines, as LoopbackDestinationBindsLoopback checks.
const QString Separator(70, QLatin1Char('x'));

// Only the loopback interface is up: the private network namespace.
bool inPrivateNamespace() {
    // Any interface that is up and not loopback means the machine sees a real network, so the
    // answer is false; with only loopback up, or with no interfaces at all, it is true.
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces())
        if (ni.flags().testFlag(QNetworkInterface::IsUp) && !ni.flags().testFlag(QNetworkInterface::IsLoopBack))
            return false;
    return true;
}

TEST(UdpAddresses, UpInterfacesInOrderLoopbackLast) {
    // By position, each entry is the up flag, the loopback flag, then the interface's addresses;
    // the expected order below shows this.
    const std::vector<LocalInterface> interfaces = {
        {true, true, {"127.0.0.1"}},
        {true, false, {"192.168.1.5"}},
        {false, false, {"10.0.0.2"}},
        {true, false, {"172.16.0.3", "172.16.0.4"}},
        {true, true, {"127.0.0.2"}},
    };
    EXPECT_EQ(OrderLocalAddresses(interfaces),
              (QStringList{"192.168.1.5", "172.16.0.3", "172.16.0.4", "127.0.0.1", "127.0.0.2"}));
    EXPECT_TRUE(OrderLocalAddresses({}).isEmpty());
}

TEST(UdpAddresses, LocalAddressChoice) {
    const QStringList two{"192.168.1.5", "172.16.0.3"};
    EXPECT_EQ(ChooseLocalAddress(two, "0.0.0.0"), "192.168.1.5");
    EXPECT_EQ(ChooseLocalAddress(two, "172.16.0.3"), "172.16.0.3");
    EXPECT_EQ(ChooseLocalAddress({}, "0.0.0.0"), "0.0.0.0");
    EXPECT_EQ(BoundAddressFor("127.0.0.1", "192.168.1.5"), "127.0.0.1");
    EXPECT_EQ(BoundAddressFor("230.0.0.1", "192.168.1.5"), "192.168.1.5");
}

TEST(UdpAddresses, NoDatagramsForDvbS2At27500KsOrMore) {
    struct Case {
        int32_t ks;
        uint8_t standard;
        bool sends;
    };
    // These cases sit on both sides of the edge. Standard 2 at exactly 27500 or above sends
    // nothing, while 27499 still sends. Standards 1 and 0 send at the same rates.
    for (const Case c : {Case{27500, 2, false}, Case{45000, 2, false}, Case{27499, 2, true}, Case{45000, 1, true},
                         Case{27500, 0, true}})
        EXPECT_EQ(UdpRateAllowsSending(c.ks, c.standard), c.sends) << c.ks << " " << int(c.standard);
}

// The window receives the sender's LED state and memo lines. TearDown frees the sender before it
// detaches the window, so each test starts with no sender.
class UdpSetupTest : public ::testing::Test {
protected:
    void SetUp() override { setStreamWindow(&window); }
    void TearDown() override {
        FreeTS_UDP();
        setStreamWindow(nullptr);
    }
    rig::Window window;
};

TEST_F(UdpSetupTest, LoopbackDestinationBindsLoopback) {
    TsUdpSettings settings{"127.0.0.1", "41234", "10.9.9.9"};
    InitTS_UDP(settings);
    const QStringList addresses = LocalIPv4Addresses();
    ASSERT_FALSE(addresses.isEmpty());
    EXPECT_EQ(LocalAddressCount.load(), addresses.size());
    // InitTS_UDP writes the address it chose back into the settings it was given.
    EXPECT_EQ(settings.TS_LocalIP, addresses.first()) << "an address not of this machine gives the first";
    ASSERT_NE(TsUdpClient(), nullptr);
    EXPECT_TRUE(TsUdpClient()->connected());
    EXPECT_EQ(TsUdpClient()->boundAddress(), "127.0.0.1");
    EXPECT_TRUE(window.udpLed);
    // The memo holds the separator, a title, one "IP n° k" line per address, the UDP line and the
    // separator again, so it has at least 4 plus the address count lines.
    ASSERT_GE(window.memo.size(), 4 + addresses.size());
    EXPECT_EQ(window.memo[0], Separator);
    EXPECT_EQ(window.memo[1], "            ------TS  IP and UDP detection ------");
    EXPECT_EQ(window.memo[2], "IP n° 1 = " + addresses.first());
    EXPECT_EQ(window.memo[window.memo.size() - 2],
              "UDP address : 127.0.0.1 port : 41234 using IP interface : 127.0.0.1");
    EXPECT_EQ(window.memo.last(), Separator);
}

TEST_F(UdpSetupTest, BadPortLeavesTheSenderUnconnected) {
    // "12x4" is not a number, so no socket is made and the LED stays off.
    TsUdpSettings settings{"127.0.0.1", "12x4", "0.0.0.0"};
    InitTS_UDP(settings);
    EXPECT_FALSE(TsUdpClient()->connected());
    EXPECT_FALSE(window.udpLed);
    EXPECT_TRUE(UdpSetupReport.endsWith("pas de Socket, TS_UDP Impossible!"));
}

TEST_F(UdpSetupTest, EmptyDestinationLeavesTheSenderUnconfigured) {
    // An empty destination still creates a client object, but it stays unconnected and writes no
    // report.
    TsUdpSettings settings{"", "1234", "0.0.0.0"};
    InitTS_UDP(settings);
    ASSERT_NE(TsUdpClient(), nullptr);
    EXPECT_FALSE(TsUdpClient()->connected());
    EXPECT_TRUE(UdpSetupReport.isEmpty());
}

TEST_F(UdpSetupTest, MulticastGroupOnTheLoopbackOfThePrivateNamespace) {
    // This test needs loopback to be the only interface that is up, as in the namespace the file's
    // header describes.
    if (!inPrivateNamespace())
        GTEST_SKIP() << "multicast only inside the private network namespace (tools/in-private-net.sh)";
    QUdpSocket receiver;
    receiver.setProxy(QNetworkProxy::NoProxy);
    // The receiver listens on every IPv4 address at the test port and joins the group, so
    // datagrams sent to the group on lo reach it.
    ASSERT_TRUE(receiver.bind(QHostAddress::AnyIPv4, 41235, QUdpSocket::ShareAddress));
    ASSERT_TRUE(receiver.joinMulticastGroup(QHostAddress("230.0.0.1")));
    TsUdpSettings settings;  // the defaults: 230.0.0.1, port 1234, 0.0.0.0
    settings.TS_Port = "41235";
    InitTS_UDP(settings);
    EXPECT_EQ(settings.TS_LocalIP, "127.0.0.1");
    ASSERT_TRUE(TsUdpClient()->connected());
    auto socket = TsUdpClient()->openSendSocket();
    ASSERT_TRUE(socket);
    TsBlock block;
    block.fill(0x47);
    // One filled block yields exactly one datagram.
    ASSERT_EQ(TsUdpClient()->send(*socket, block.data()), 1u);
    ASSERT_TRUE(receiver.waitForReadyRead(2000));
    const QNetworkDatagram d = receiver.receiveDatagram();
    EXPECT_EQ(d.data().size(), static_cast<int>(TsBlockSize));
}

// The reader's datagrams on 127.0.0.1.
class UdpReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!testdata::fixtureExists("two_programs.ts"))
            GTEST_FAIL() << "fixtures missing in VARKENDALE_TEST_DATA: run tools/make-fixtures.sh";
        receiver.setProxy(QNetworkProxy::NoProxy);
        // Port 0 lets the system pick a free port, which localPort then reads back for the
        // settings.
        ASSERT_TRUE(receiver.bind(QHostAddress::LocalHost, 0));
        port = receiver.localPort();
        // The 8 MiB receive buffer leaves room for bursts at the high rate until receive() drains
        // them.
        receiver.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    }
    // Drains every pending datagram on each poll until at least atLeast have arrived or waitUntil
    // gives up after its limit of 20. It returns whatever arrived, possibly fewer, so callers
    // assert the count.
    std::vector<QByteArray> receive(int atLeast) {
        std::vector<QByteArray> datagrams;
        rig::waitUntil([&] {
            while (receiver.hasPendingDatagrams())
                datagrams.push_back(receiver.receiveDatagram().data());
            return static_cast<int>(datagrams.size()) >= atLeast;
        }, 20);
        return datagrams;
    }
    QUdpSocket receiver;
    quint16 port = 0;
    // Rigs given this virtual clock are paced by it; rigs given nullptr run in real time.
    platform::VirtualClock clock;
};

// Slow, one datagram per call; and at the box's highest rate in real time, several per call.
TEST_F(UdpReaderTest, OneDatagramPerBlockUnderTheRateLimit) {
    struct Case {
        uint64_t rate;
        platform::VirtualClock* clock;
        int datagrams;
    };
    // The first case runs at 250000 on the virtual clock and waits for 30 datagrams. The second
    // runs at emu::ChannelBMaxByteRate in real time and waits for 2000.
    for (const Case c : {Case{250'000, &clock, 30}, Case{emu::ChannelBMaxByteRate, nullptr, 2000}}) {
        SCOPED_TRACE(c.rate);
        // Datagrams left over from the previous case would otherwise be counted in this one.
        while (receiver.hasPendingDatagrams())
            receiver.receiveDatagram();
        rig::ReaderRig r(rig::readFile(testdata::fixture("two_programs.ts")), c.rate, c.clock);
        TsUdpSettings settings{"127.0.0.1", QString::number(port), "0.0.0.0"};
        InitTS_UDP(settings);
        // Recording is armed so the datagrams can be compared with it. SymbolRateKs 27499 with
        // standard 2 is one below the limit, so sending stays on.
        r.state.RecordArmed = 1;
        UDPswitch(r.state, true);
        r.state.SymbolRateKs = 27499;
        r.state.DetectedStandard = 2;
        ASSERT_TRUE(r.start());
        const auto datagrams = receive(c.datagrams);
        ASSERT_GE(datagrams.size(), size_t(c.datagrams));
        // Recording and datagrams: the same blocks in the same order.
        ASSERT_TRUE(StopGetTSThread());
        CloseRecordFile();
        const auto recorded = r.recording();
        std::vector<uint8_t> sent;
        for (const QByteArray& d : datagrams) {
            ASSERT_EQ(d.size(), static_cast<int>(TsBlockSize));
            sent.insert(sent.end(), d.begin(), d.end());
        }
        // Reading went on after receive() returned, so the recording can be longer than what was
        // sent, but never shorter.
        ASSERT_GE(recorded.size(), sent.size());
        if (c.clock) {
            // On the virtual clock nothing is dropped, so the sent bytes must equal the start of
            // the recording.
            EXPECT_TRUE(std::equal(sent.begin(), sent.end(), recorded.begin()));
        } else {
            // A busy machine may let the receiving socket overflow: every datagram is still a
            // recorded block, in order.
            const rig::Coverage cov = rig::cover(recorded, sent);
            // No sent byte lies outside the recording, every datagram matches a recorded block,
            // and the first one matches at offset 0.
            EXPECT_EQ(cov.foreign, 0u);
            EXPECT_EQ(cov.blocks, datagrams.size());
            EXPECT_EQ(cov.firstAt, 0u);
        }
        // Freed per case because the next case calls InitTS_UDP again.
        FreeTS_UDP();
    }
}

// The datagrams go straight to the destination from the chosen address, whatever proxy the
// application or the desktop names (a SOCKS proxy would take them elsewhere, or refuse).
TEST_F(UdpReaderTest, AProxySettingDoesNotDivertTheDatagrams) {
    // Listening and then closing yields a port number on which nothing answers, which serves as
    // the SOCKS proxy's port.
    QTcpServer closed;  // a port on which no proxy answers
    closed.setProxy(QNetworkProxy::NoProxy);
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 proxyPort = closed.serverPort();
    closed.close();
    // AppProxy puts the previous application proxy back when it leaves scope, including when an
    // assertion returns early.
    struct AppProxy {
        explicit AppProxy(const QNetworkProxy& p) : previous(QNetworkProxy::applicationProxy()) {
            QNetworkProxy::setApplicationProxy(p);
        }
        ~AppProxy() { QNetworkProxy::setApplicationProxy(previous); }
        QNetworkProxy previous;
    } proxy(QNetworkProxy(QNetworkProxy::Socks5Proxy, "127.0.0.1", proxyPort));

    rig::ReaderRig r(rig::readFile(testdata::fixture("two_programs.ts")), 250'000, &clock);
    TsUdpSettings settings{"127.0.0.1", QString::number(port), "0.0.0.0"};
    InitTS_UDP(settings);
    // On failure, the setup report is printed.
    ASSERT_TRUE(TsUdpClient()->connected()) << UdpSetupReport.toStdString();
    UDPswitch(r.state, true);
    ASSERT_TRUE(r.start());
    const auto datagrams = receive(10);
    UDPswitch(r.state, false);
    ASSERT_GE(datagrams.size(), 10u);
    for (const QByteArray& d : datagrams)
        EXPECT_EQ(d.size(), static_cast<int>(TsBlockSize));
}

TEST_F(UdpReaderTest, NothingLeavesForDvbS2At27500Ks) {
    rig::ReaderRig r(rig::readFile(testdata::fixture("two_programs.ts")), 250'000, &clock);
    TsUdpSettings settings{"127.0.0.1", QString::number(port), "0.0.0.0"};
    InitTS_UDP(settings);
    UDPswitch(r.state, true);
    r.state.SymbolRateKs = 27500;
    r.state.DetectedStandard = 2;
    ASSERT_TRUE(r.start());
    // Forty blocks are read while sending is suppressed; 200 ms with nothing arriving shows that
    // none of them was sent.
    ASSERT_TRUE(r.readMore(40 * TsBlockSize));
    EXPECT_FALSE(receiver.waitForReadyRead(200));
    // The standard changes while the reader runs, and sending resumes without a new InitTS_UDP.
    r.state.DetectedStandard = 1;  // DVB-S at the same rate: sent again
    EXPECT_GE(receive(5).size(), 5u);
    UDPswitch(r.state, false);
}

TEST_F(UdpReaderTest, FfprobeFindsTheSameProgramsInTheDatagrams) {
    const std::string path = testdata::fixture("many_programs.ts");
    ScanReport expected;
    std::string error;
    // The expected programs come from this code's own scan of the file.
    ASSERT_TRUE(ScanTransportStreamFile(path, expected, error)) << error;
    // ffprobe must bind the same port, so the receiver gives it up.
    receiver.close();  // the port is ffprobe's now

    QProcess ffprobe;
    // analyzeduration is in microseconds (3 s) and probesize in bytes; the udp timeout of 15000000
    // µs lets ffprobe wait 15 s for data.
    ffprobe.start("ffprobe", {"-v", "error", "-analyzeduration", "3000000", "-probesize", "3000000", "-show_programs",
                              "-of", "json", QString("udp://127.0.0.1:%1?timeout=15000000").arg(port)});
    ASSERT_TRUE(ffprobe.waitForStarted());
    // Datagrams sent before ffprobe binds its port would be lost.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // ffprobe binds its port

    rig::ReaderRig r(rig::readFile(path), 1'000'000, nullptr);  // real time: ffprobe reads as it comes
    TsUdpSettings settings{"127.0.0.1", QString::number(port), "0.0.0.0"};
    InitTS_UDP(settings);
    UDPswitch(r.state, true);
    ASSERT_TRUE(r.start());
    // ffprobe exits once it has probed enough, or when its timeout ends.
    ASSERT_TRUE(rig::waitUntil([&] { return ffprobe.state() == QProcess::NotRunning; }, 40));
    UDPswitch(r.state, false);
    ASSERT_EQ(ffprobe.exitCode(), 0) << ffprobe.readAllStandardError().toStdString();
    const QJsonArray programs = QJsonDocument::fromJson(ffprobe.readAllStandardOutput())["programs"].toArray();
    ASSERT_EQ(static_cast<size_t>(programs.size()), expected.programs.size());
    // The programs are compared as sets of (program number, PMT PID, service name), so their order
    // does not matter; the count is checked separately just above.
    std::set<std::tuple<int, int, std::string>> fromFfprobe, ours;
    for (const QJsonValue& v : programs) {
        const QJsonObject p = v.toObject();
        fromFfprobe.insert({p["program_num"].toInt(), p["pmt_pid"].toInt(),
                            p["tags"].toObject()["service_name"].toString().toStdString()});
    }
    for (const ProgramReport& p : expected.programs)
        ours.insert({p.programNumber, p.pmtPid, p.serviceName});
    EXPECT_EQ(fromFfprobe, ours);
}

}  // namespace

// A stream with packets that lost their sync byte and a run of nothing but sync bytes: the
// recording, the datagrams and the playback feed hold whole packets of the stream only.
TEST_F(UdpReaderTest, OnlyWholePacketsAreRecordedSentAndFed) {
    std::vector<uint8_t> file = rig::readFile(testdata::fixture("two_programs.ts"));
    // The file is cut to 120 blocks. In each of blocks 20 to 39 the fourth packet's sync byte is
    // cleared, which damages 20 packets. Then 50 blocks of nothing but sync bytes go in at block
    // 60.
    ASSERT_GE(file.size(), 120 * TsBlockSize);
    file.resize(120 * TsBlockSize);
    for (size_t b = 20; b < 40; ++b)
        file[b * TsBlockSize + 3 * TsPacketSize] = 0x00;
    file.insert(file.begin() + 60 * TsBlockSize, 50 * TsBlockSize, TsSyncByte);
    // Those packets go, and the packet before each: no sync byte follows it.
    const size_t goodPackets = 120 * TsPacketsPerBlock - 2 * 20;

    rig::ReaderRig r(file, 250'000, &clock);
    TsUdpSettings settings{"127.0.0.1", QString::number(port), "0.0.0.0"};
    InitTS_UDP(settings);
    r.state.RecordArmed = 1;
    r.state.GraphFeedOn = 1;
    r.state.TotalBuffers = 2;
    UDPswitch(r.state, true);
    // The rig runs until all of the file's bytes have been fed.
    ASSERT_TRUE(r.run(file.size()));
    const auto recorded = r.recording();
    // Two blocks fewer than the good packets fill, matching the slack of 2 * TsBlockSize allowed
    // for the recording below.
    const auto datagrams = receive(int(goodPackets / TsPacketsPerBlock) - 2);
    FreeTS_UDP();

    // The recording is the stream's packets in order, without those that are no packets or
    // that no sync byte follows.
    const std::vector<uint8_t> stream = r.tapped();
    // cover locates the recording within the tapped stream, stepping one packet at a time; firstAt
    // is where the recording starts.
    const rig::Coverage c = rig::cover(stream, recorded, TsPacketSize);
    std::vector<uint8_t> packets;
    // The expected recording is rebuilt from firstAt: a packet is kept if IsTsPacket accepts it
    // and either it is the stream's last packet or the next packet starts with a sync byte.
    for (size_t p = c.firstAt; p + TsPacketSize <= stream.size(); p += TsPacketSize)
        if (IsTsPacket(stream.data() + p) &&
            (p + 2 * TsPacketSize > stream.size() || stream[p + TsPacketSize] == TsSyncByte))
            packets.insert(packets.end(), stream.begin() + p, stream.begin() + p + TsPacketSize);
    EXPECT_GE(recorded.size(), goodPackets * TsPacketSize - 2 * TsBlockSize);
    ASSERT_GE(packets.size(), recorded.size());
    // The recording must be a prefix of those kept packets.
    EXPECT_TRUE(std::equal(recorded.begin(), recorded.end(), packets.begin()));
    EXPECT_EQ(rig::nonPackets(recorded), 0u);
    std::vector<uint8_t> sent;
    for (const QByteArray& d : datagrams) {
        ASSERT_EQ(d.size(), static_cast<int>(TsBlockSize));
        sent.insert(sent.end(), d.begin(), d.end());
    }
    // The datagrams carry exactly the recording, block for block.
    EXPECT_EQ(sent, recorded);
    // The playback feed is read under its mutex; it must hold only packets and be a prefix of the
    // recording.
    std::lock_guard lock(r.feed.mutex);
    EXPECT_EQ(rig::nonPackets(r.feed.bytes), 0u);
    EXPECT_TRUE(std::equal(r.feed.bytes.begin(), r.feed.bytes.end(), recorded.begin()));
}
