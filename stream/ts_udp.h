#pragma once
// Transport stream over UDP: each good block the reader hands on becomes one datagram of
// its 1316 bytes, without a header of its own, to [UDP] TS_AddrUDP:TS_Port, sent from the
// chosen local IPv4 address.

#include "stream/stream_state.h"
#include "stream/ts_block.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QUdpSocket>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace stream {

// The [UDP] settings of the sender.
struct TsUdpSettings {
    QString TS_AddrUDP = QStringLiteral("230.0.0.1");
    QString TS_Port = QStringLiteral("1234");
    QString TS_LocalIP = QStringLiteral("0.0.0.0");
};

// One network interface as the local-address choice sees it.
struct LocalInterface {
    bool up = false;
    bool loopback = false;
    QStringList ipv4;
};

// The local addresses: the IPv4 addresses of the interfaces that are up, in interface order,
// loopback interfaces last.
QStringList OrderLocalAddresses(const std::vector<LocalInterface>& interfaces);
// The same for this machine's interfaces.
QStringList LocalIPv4Addresses();
// TS_LocalIP when it is one of the addresses, else the first address (unchanged when none).
QString ChooseLocalAddress(const QStringList& addresses, const QString& wanted);
// The address the sender binds: the destination itself when it is 127.0.0.1, else the local one.
QString BoundAddressFor(const QString& destination, const QString& localAddress);

// The sender: created once at start-up; sends from the reader thread.
class TsUdpSender {
public:
    TsUdpSender() = default;
    TsUdpSender(const TsUdpSender&) = delete;
    TsUdpSender& operator=(const TsUdpSender&) = delete;

    // Binds to `bound` for sending to host:port; false on a socket error.
    bool connectTo(const QString& bound, const QString& host, quint16 port);
    void disconnect();
    bool connected() const { return connected_.load(); }
    QString boundAddress() const { return bound_.toString(); }
    QString host() const { return host_.toString(); }
    quint16 port() const { return port_; }

    // A socket of the calling thread for the sends (QObjects belong to one thread: the
    // reader opens and closes its own).
    std::unique_ptr<QUdpSocket> openSendSocket() const;
    // One datagram of 1316 bytes per block through `socket`, for `count` blocks back to back
    // from `blocks`, in order, sent straight from there with as few system calls as can be.
    // A datagram that does not leave is dropped. Returns how many left.
    uint32_t send(QUdpSocket& socket, const uint8_t* blocks, uint32_t count = 1);

private:
    std::unique_ptr<QUdpSocket> socket_;  // the bound socket that makes the sender "connected"
    std::atomic<bool> connected_{false};
    QHostAddress bound_;
    QHostAddress host_;
    quint16 port_ = 0;
};

// The sender of the program (null before InitTS_UDP and after FreeTS_UDP).
TsUdpSender* TsUdpClient();
// Local IPv4 addresses found by InitTS_UDP, and its status line.
extern std::atomic<uint8_t> LocalAddressCount;
extern QString UdpSetupReport;

// Start-up (GUI thread): lists the local addresses in Memo1, chooses TS_LocalIP (written
// back into `settings`), creates and connects the sender, lights LedUDP when connected.
void InitTS_UDP(TsUdpSettings& settings);
// The UDPOnOff switch: forwarding on or off.
void UDPswitch(StreamState& st, bool on);
// Shut-down: disconnects and frees the sender.
void FreeTS_UDP();

// No datagram while the symbol rate is 27500 kS/s or more and the standard is DVB-S2.
bool UdpRateAllowsSending(int32_t symbolRateKs, uint8_t standard);

}  // namespace stream
