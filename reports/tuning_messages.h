#pragma once
// The receiver of the remote tuning messages: a UDP socket bound to the multicast group's
// port (on the group address, so only the group's datagrams come) that joins the group on
// the chosen interface. Each datagram of at most 512 bytes is received, listed and armed;
// "Apply", or the 500 ms timer with "auto" checked, applies the last one.

#include "reports/remote_message.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUdpSocket>
#include <memory>
#include <optional>

namespace reports {

constexpr int MessageBufferSize = 512;

// The window as the tuning messages see it (GUI thread).
class TuningMessageWindow {
public:
    virtual ~TuningMessageWindow() = default;
    virtual int searchMode() = 0;  // Select2ModRg
    // Sets Select2ModRg, which runs its handler when the item changes.
    virtual void selectSearchMode(int item) = 0;
    // Adds lines to MemoStation (and shows its line count in NblignesStation).
    virtual void addMemoStationLines(const QStringList& lines) = 0;
    virtual void addMemo1Line(const QString& line) = 0;
    virtual bool autoApply() = 0;  // AutoMsgConfigChk
    virtual LnbSupplyState lnbSupply() = 0;
    // Carries the steps into the controls, in order; each runs its control's handler.
    virtual void applyTuningSteps(const TuningSteps& steps) = 0;
};

// SetUDPClientmulticast, step 1: the interface the receiver joins the group on, or none when
// the machine has no interface but the loopback; the loopback is taken when TS_LocalIP asks
// for it.
std::optional<QString> ConfigMessagesInterface(const QStringList& localAddresses, const QString& TS_LocalIP);

class TuningMessages : public QObject {
    Q_OBJECT
public:
    // `timer`: the window's TimerSendMessage (500 ms), or none for a timer of its own.
    explicit TuningMessages(TuningMessageWindow& window, QTimer* timer = nullptr, QObject* parent = nullptr);
    ~TuningMessages() override;

    // SetUDPClientmulticast: opens the receiver; the lines go to Memo1.
    bool SetUDPClientmulticast(const QStringList& localAddresses, const QString& TS_LocalIP,
                               const QString& Conf_AddrUDP, const QString& Conf_Port);
    // Opens the receiver on the group and port, joined on the interface of interfaceAddress.
    bool open(const QString& group, const QString& port, const QString& interfaceAddress);
    bool active() const { return socket_ != nullptr; }
    QString MulticastGroupTxt() const { return multicastGroupTxt_; }
    QString UdpSetupReport() const { return udpSetupReport_; }

    // One datagram as received (IdIPMCastClient1IPMCastRead).
    void receive(const QByteArray& datagram);
    // "Apply": the pending message applied, the timer stopped.
    void ConfigStationBtnClick();
    // TimerSendMessageTimer: applies when "auto" is checked.
    void TimerSendMessageTimer();

    MessageInbox& inbox() { return inbox_; }
    bool timerActive() const { return timer_->isActive(); }

private:
    void readDatagrams();

    TuningMessageWindow& window_;
    std::unique_ptr<QUdpSocket> socket_;
    QTimer ownTimer_;
    QTimer* timer_;  // TimerSendMessage
    MessageInbox inbox_;
    QString multicastGroupTxt_;
    QString udpSetupReport_;
};

}  // namespace reports
