/*
 * Forwards transport-stream blocks as UDP datagrams through one program-wide sender. On the GUI
 * thread, InitTS_UDP lists the usable IPv4 addresses in Memo1, settles TS_LocalIP and replaces the
 * sender, binding it to the chosen address. Other threads reach the sender through the atomic
 * pointer that TsUdpClient reads, open their own socket with openSendSocket and pass runs of
 * blocks to send. FreeTS_UDP clears that pointer before the sender is destroyed.
 */
#include "stream/ts_udp.h"

#include "platform/datagrams.h"
#include "stream/stream_state.h"
#include "stream/stream_window.h"

#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QVariant>

namespace stream {
namespace {
// client owns the sender; clientPointer publishes it to other threads so that they never touch the
// unique_ptr itself.
std::unique_ptr<TsUdpSender> client;
std::atomic<TsUdpSender*> clientPointer{nullptr};

// With DvbS2 these gate sending: 27500 with standard 2 gives false, 27499 with 2 gives true, and
// 30000 with 1 gives true.
constexpr int32_t UdpLimitKs = 27500;
constexpr uint8_t DvbS2 = 2;
const QString Separator(70, QLatin1Char('x'));

// A socket that sends straight from `bound`: no proxy of the application or the desktop.
std::unique_ptr<QUdpSocket> boundSocket(const QHostAddress& bound) {
    auto socket = std::make_unique<QUdpSocket>();
    socket->setProxy(QNetworkProxy::NoProxy);
    // Port 0 lets the system pick the source port; a failed bind returns null, which callers treat
    // as a socket error.
    if (!socket->bind(bound, 0))
        return nullptr;
    return socket;
}
}  // namespace

std::atomic<uint8_t> LocalAddressCount{0};
QString UdpSetupReport;

// Down interfaces are dropped entirely and interface order is kept within each group: A (up: a1,
// a2), L (loopback: l1), B (down: b1) give a1, a2, l1.
QStringList OrderLocalAddresses(const std::vector<LocalInterface>& interfaces) {
    QStringList first, loopback;
    for (const LocalInterface& i : interfaces)
        if (i.up)
            (i.loopback ? loopback : first) << i.ipv4;
    return first + loopback;
}

QStringList LocalIPv4Addresses() {
    std::vector<LocalInterface> interfaces;
    for (const QNetworkInterface& ni : QNetworkInterface::allInterfaces()) {
        LocalInterface li;
        li.up = ni.flags().testFlag(QNetworkInterface::IsUp);
        li.loopback = ni.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry& entry : ni.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                li.ipv4 << entry.ip().toString();
        interfaces.push_back(li);
    }
    return OrderLocalAddresses(interfaces);
}

QString ChooseLocalAddress(const QStringList& addresses, const QString& wanted) {
    if (addresses.contains(wanted) || addresses.isEmpty())
        return wanted;
    return addresses.first();
}

QString BoundAddressFor(const QString& destination, const QString& localAddress) {
    return destination == QStringLiteral("127.0.0.1") ? destination : localAddress;
}

bool UdpRateAllowsSending(int32_t symbolRateKs, uint8_t standard) {
    return !(symbolRateKs >= UdpLimitKs && standard == DvbS2);
}

// ------------------------------------------------------------------ sender

bool TsUdpSender::connectTo(const QString& bound, const QString& host, quint16 port) {
    // The old socket goes first, so a failed attempt leaves the sender unconnected, while host(),
    // port() and boundAddress() still report the attempted target.
    disconnect();
    bound_ = QHostAddress(bound);
    host_ = QHostAddress(host);
    port_ = port;
    // Unparseable address strings give null QHostAddress values.
    if (bound_.isNull() || host_.isNull() || port == 0)
        return false;
    auto socket = boundSocket(bound_);
    if (!socket)
        return false;
    socket_ = std::move(socket);
    connected_.store(true);
    return true;
}

void TsUdpSender::disconnect() {
    // The flag drops before the socket goes, so connected() turns false first.
    connected_.store(false);
    socket_.reset();
}

std::unique_ptr<QUdpSocket> TsUdpSender::openSendSocket() const {
    auto socket = boundSocket(bound_);
    if (!socket)
        return nullptr;
    if (host_.isMulticast())
        socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
    return socket;
}

uint32_t TsUdpSender::send(QUdpSocket& socket, const uint8_t* blocks, uint32_t count) {
    // IPv4 with a native descriptor sends all blocks through platform::sendDatagrams; otherwise
    // one writeDatagram per block, and a short or failed write is not counted: 3 blocks with the
    // second failing return 2.
    if (host_.protocol() == QAbstractSocket::IPv4Protocol && socket.socketDescriptor() >= 0)
        return static_cast<uint32_t>(platform::sendDatagrams(socket.socketDescriptor(), host_.toIPv4Address(), port_,
                                                             blocks, TsBlockSize, count));
    uint32_t sent = 0;
    for (uint32_t i = 0; i < count; ++i)
        if (socket.writeDatagram(reinterpret_cast<const char*>(blocks) + qint64(i) * TsBlockSize, TsBlockSize, host_,
                                 port_) == static_cast<qint64>(TsBlockSize))
            ++sent;
    return sent;
}

// ------------------------------------------------------------------ set-up

TsUdpSender* TsUdpClient() { return clientPointer.load(); }

void InitTS_UDP(TsUdpSettings& settings) {
    postMemo1Line(Separator);
    postMemo1Line(QStringLiteral("            ------TS  IP and UDP detection ------"));
    UdpSetupReport.clear();

    const QStringList addresses = LocalIPv4Addresses();
    LocalAddressCount.store(static_cast<uint8_t>(addresses.size()));
    for (int i = 0; i < addresses.size(); ++i)
        postMemo1Line(QStringLiteral("IP n° %1 = %2").arg(i + 1).arg(addresses[i]));
    // Written back, so the settings hold the address actually used.
    settings.TS_LocalIP = ChooseLocalAddress(addresses, settings.TS_LocalIP);

    // Any earlier sender is freed before the new one is published.
    FreeTS_UDP();
    client = std::make_unique<TsUdpSender>();
    clientPointer.store(client.get());
    // An empty destination connects nothing and posts an empty report line.
    if (!settings.TS_AddrUDP.isEmpty()) {
        const QString bound = BoundAddressFor(settings.TS_AddrUDP, settings.TS_LocalIP);
        UdpSetupReport = QStringLiteral("UDP address : ") + settings.TS_AddrUDP + QStringLiteral(" port : ") +
                         settings.TS_Port + QStringLiteral(" using IP interface : ") + bound;
        // With no local address, no attempt is made and no failure text is added.
        if (LocalAddressCount.load() > 0) {
            bool portOk = false;
            const uint port = settings.TS_Port.trimmed().toUInt(&portOk);
            // A non-numeric port or one above 65535 takes the failure branch; port 0 fails inside
            // connectTo.
            if (portOk && port <= 0xFFFF && client->connectTo(bound, settings.TS_AddrUDP, static_cast<quint16>(port))) {
                postToGui([] {
                    if (StreamWindow* w = streamWindow())
                        w->setUdpLed(true);
                });
            } else {
                UdpSetupReport += QStringLiteral("pas de Socket, TS_UDP Impossible!");
            }
        }
    }
    postMemo1Line(UdpSetupReport);
    postMemo1Line(Separator);
}

// The switch only stores 1 or 0 in UdpForwardOn.
void UDPswitch(StreamState& st, bool on) { st.UdpForwardOn.store(on ? 1 : 0); }

void FreeTS_UDP() {
    // Null is published first, so TsUdpClient stops handing out the sender before it is destroyed.
    clientPointer.store(nullptr);
    if (client)
        client->disconnect();
    client.reset();
}

}  // namespace stream
