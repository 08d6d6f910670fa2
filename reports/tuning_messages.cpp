/*
 * Receives remote tuning messages on a multicast socket and reaches the window only through
 * TuningMessageWindow. Datagrams go from readDatagrams to receive, which runs ReceiveMessage, arms
 * the inbox, lists the lines and starts the timer. Each timer tick applies the pending message
 * when "auto" is checked. ConfigStationBtnClick applies it, stops the timer and passes the steps
 * to the window. The inbox and the timer are the state shared between reception and applying.
 */
#include "reports/tuning_messages.h"

#include <QNetworkInterface>

namespace reports {

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

QStringList linesOf(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& l : lines)
        out << QString::fromStdString(l);
    return out;
}

// The interface that holds address, if any.
std::optional<QNetworkInterface> interfaceOf(const QHostAddress& address) {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : i.addressEntries())
            if (e.ip() == address)
                return i;
    return std::nullopt;
}

}  // namespace

std::optional<QString> ConfigMessagesInterface(const QStringList& localAddresses, const QString& TS_LocalIP) {
    // The loopback is taken only when TS_LocalIP names it and it is listed. With addresses A then
    // B, a TS_LocalIP of B gives B and an unlisted one gives A. A list starting with the loopback
    // gives none, even if others follow.
    if (TS_LocalIP == Loopback && localAddresses.contains(Loopback))
        return Loopback;
    if (localAddresses.isEmpty() || localAddresses.first() == Loopback)
        return std::nullopt;
    return localAddresses.contains(TS_LocalIP) ? TS_LocalIP : localAddresses.first();
}

TuningMessages::TuningMessages(TuningMessageWindow& window, QTimer* timer, QObject* parent)
    : QObject(parent), window_(window), timer_(timer ? timer : &ownTimer_) {
    // The interval is also set on a given timer, replacing the one it had.
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, &TuningMessages::TimerSendMessageTimer);
}

TuningMessages::~TuningMessages() = default;

bool TuningMessages::SetUDPClientmulticast(const QStringList& localAddresses, const QString& TS_LocalIP,
                                           const QString& Conf_AddrUDP, const QString& Conf_Port) {
    const auto address = ConfigMessagesInterface(localAddresses, TS_LocalIP);
    if (!address) {
        window_.addMemo1Line(QStringLiteral("No Config_Messages IP Interface found!"));
        return false;
    }
    return open(Conf_AddrUDP, Conf_Port, *address);
}

bool TuningMessages::open(const QString& group, const QString& port, const QString& interfaceAddress) {
    // Closing first means a failed reopen leaves the receiver closed and active() false.
    socket_.reset();
    const QHostAddress groupAddress(group);
    const auto portNumber = ParseInteger(port.toStdString());
    auto socket = std::make_unique<QUdpSocket>();
    // The checks short-circuit in order: multicast group, port 1 to 65535, bind, then join; a
    // failure at any point skips the rest. ShareAddress and ReuseAddressHint let other sockets
    // bind the same port.
    const bool ok =
        groupAddress.isMulticast() && portNumber && *portNumber > 0 && *portNumber < 65536 &&
        socket->bind(groupAddress, static_cast<quint16>(*portNumber),
                     QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint) &&
        [&] {
            const auto iface = interfaceOf(QHostAddress(interfaceAddress));
            // When no interface holds the address, the group is joined on the default interface.
            return iface ? socket->joinMulticastGroup(groupAddress, *iface) : socket->joinMulticastGroup(groupAddress);
        }();
    if (!ok) {
        udpSetupReport_ = QStringLiteral("no Socket, Config_Messages UDP RX Multicast is Impossible!");
        window_.addMemo1Line(udpSetupReport_);
        return false;
    }
    // The socket is kept and connected only on success. multicastGroupTxt_ changes only then,
    // while udpSetupReport_ is set on both paths.
    socket_ = std::move(socket);
    connect(socket_.get(), &QUdpSocket::readyRead, this, &TuningMessages::readDatagrams);
    window_.addMemo1Line(QStringLiteral("Interface address used by UDP Client: ") + interfaceAddress);
    multicastGroupTxt_ = group + QLatin1Char(':') + port;
    udpSetupReport_ = QStringLiteral(" Config_Messages UDP RX Multicast set OK");
    window_.addMemo1Line(udpSetupReport_);
    return true;
}

void TuningMessages::readDatagrams() {
    while (socket_ && socket_->hasPendingDatagrams()) {
        const qint64 size = socket_->pendingDatagramSize();
        // The buffer is sized to the pending datagram, a negative size taken as 0.
        QByteArray datagram(static_cast<qsizetype>(std::max<qint64>(size, 0)), '\0');
        const qint64 got = socket_->readDatagram(datagram.data(), datagram.size());
        if (got < 0)
            continue;
        // An oversize datagram is already off the queue and is refused whole, never cut to 512
        // bytes.
        if (got > MessageBufferSize) {
            // Cut to the buffer it would be a different message.
            window_.addMemo1Line(
                QStringLiteral("Extern. Request refused: %1 bytes, at most %2").arg(got).arg(MessageBufferSize));
            continue;
        }
        // Keeps only the bytes actually read.
        datagram.truncate(got);
        receive(datagram);
    }
}

void TuningMessages::receive(const QByteArray& datagram) {
    const std::string_view text(datagram.constData(), static_cast<size_t>(datagram.size()));
    const Reception r = ReceiveMessage(text, window_.searchMode());
    if (r.verdict == Reception::Ignored)
        return;
    // Choosing "blind" may run the mode handler, which empties the fields and the list: the
    // message is taken after it.
    if (r.selectBlind)
        window_.selectSearchMode(SearchBlind);
    ArmMessage(inbox_, text, r);
    window_.addMemoStationLines(linesOf(r.listLines));
    // The timer starts only when idle, so a message arriving while it runs does not restart its
    // 500 ms interval.
    if (!timer_->isActive())
        timer_->start();
}

void TuningMessages::ConfigStationBtnClick() {
    const auto steps = ApplyPendingMessage(inbox_, window_.lnbSupply());
    // With nothing pending it returns without touching the timer.
    if (!steps)
        return;
    // ApplyPendingMessage has already cleared the pending flag, and stopping the timer ends the
    // ticks until the next message starts it.
    timer_->stop();
    window_.applyTuningSteps(*steps);
}

void TuningMessages::TimerSendMessageTimer() {
    // With "auto" cleared the timer keeps ticking and the message stays pending until Apply, or a
    // tick with "auto" checked.
    if (window_.autoApply())
        ConfigStationBtnClick();
}

}  // namespace reports
