// The multicast receiver of the tuning messages with datagrams sent by socat to the group on
// the namespace's loopback; listing, arming and applying through a recording window.
#include "reports/tuning_messages.h"
#include "support/report_peers.h"
#include "support/qt_printers.h"

using namespace reports;

namespace {

// Plays the window: search mode and auto-apply box are plain fields, the LNB state is fixed, and
// memo lines and applied steps are collected for the assertions.
class RecordingMessageWindow : public TuningMessageWindow {
public:
    // Starts in solo FEC mode, so both a listed solo message and a change to blind can be
    // observed.
    int mode = SearchSoloFec;
    bool autoChecked = true;
    QStringList memoStation, memo1;
    std::vector<TuningSteps> applied;
    int modeChanges = 0;

    int searchMode() override { return mode; }
    void selectSearchMode(int item) override {
        if (item != mode) {
            ++modeChanges;
            memoStation.clear();  // what the mode handler does
        }
        mode = item;
    }
    void addMemoStationLines(const QStringList& lines) override { memoStation << lines; }
    void addMemo1Line(const QString& line) override { memo1 << line; }
    bool autoApply() override { return autoChecked; }
    // The LNB supply is always reported as enabled at item 1.
    LnbSupplyState lnbSupply() override { return {true, 1}; }
    void applyTuningSteps(const TuningSteps& steps) override { applied.push_back(steps); }
};

bool contains(const TuningSteps& steps, const TuningStep& step) {
    return std::find(steps.begin(), steps.end(), step) != steps.end();
}

const QByteArray GlobalExample = "[GlobalMsg],1255000,0,no,250,no,yes,DVB-S2,A,0,Off";

}  // namespace

TEST(TuningMessages, InterfaceOfTheSetUp) {
    const QStringList real{QStringLiteral("192.168.1.20"), QStringLiteral("10.0.0.2"), QStringLiteral("127.0.0.1")};
    const QStringList onlyLoopback{QStringLiteral("127.0.0.1")};
    EXPECT_EQ(ConfigMessagesInterface(real, QStringLiteral("10.0.0.2")), QStringLiteral("10.0.0.2"));
    EXPECT_EQ(ConfigMessagesInterface(real, QStringLiteral("0.0.0.0")), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(ConfigMessagesInterface(real, QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_FALSE(ConfigMessagesInterface(onlyLoopback, QStringLiteral("0.0.0.0")));
    EXPECT_FALSE(ConfigMessagesInterface({}, QStringLiteral("127.0.0.1")));
    EXPECT_EQ(ConfigMessagesInterface(onlyLoopback, QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));

    RecordingMessageWindow window;
    TuningMessages messages(window);
    // With no usable interface the set-up fails and writes only its one error line.
    EXPECT_FALSE(messages.SetUDPClientmulticast(onlyLoopback, QStringLiteral("0.0.0.0"), QStringLiteral("231.0.0.1"),
                                                QStringLiteral("5678")));
    EXPECT_EQ(window.memo1, QStringList{QStringLiteral("No Config_Messages IP Interface found!")});
    // A port or group that cannot be used: no receiver.
    for (const auto& [group, port] : {std::pair{"231.0.0.1", "56x78"}, {"231.0.0.1", "70000"}, {"10.1.1.1", "5678"}}) {
        window.memo1.clear();
        EXPECT_FALSE(messages.open(QString::fromLatin1(group), QString::fromLatin1(port), QStringLiteral("127.0.0.1")));
        EXPECT_FALSE(messages.active());
        EXPECT_EQ(window.memo1,
                  QStringList{QStringLiteral("no Socket, Config_Messages UDP RX Multicast is Impossible!")});
    }
}

TEST(TuningMessages, ListedArmedAndAppliedFromTheGroup) {
    SKIP_OUTSIDE_PRIVATE_NET();
    RecordingMessageWindow window;
    TuningMessages messages(window);
    const quint16 port = freeLoopbackPort();
    // The loopback address is named explicitly, which the interface selection accepts.
    ASSERT_TRUE(messages.SetUDPClientmulticast({QStringLiteral("127.0.0.1")}, QStringLiteral("127.0.0.1"),
                                               QStringLiteral("231.0.0.1"), QString::number(port)));
    EXPECT_EQ(window.memo1, (QStringList{QStringLiteral("Interface address used by UDP Client: 127.0.0.1"),
                                         QStringLiteral(" Config_Messages UDP RX Multicast set OK")}));
    // The group text joins the address and the port with a colon.
    EXPECT_EQ(messages.MulticastGroupTxt(), QStringLiteral("231.0.0.1:%1").arg(port));
    window.memo1.clear();
    // An old line in the station memo shows what clears it: the solo listing adds to it, and the
    // mode change to blind empties it.
    window.memoStation << QStringLiteral("old line");

    // Longer than the receive buffer: refused with a line, nothing listed or armed.
    sendDatagram("[GlobalMsg]," + QByteArray(600, '1'), port);
    ASSERT_TRUE(waitFor([&] { return window.memo1.size() == 1; }, 3000))
        << window.memo1.join(QLatin1Char('|')).toStdString();
    // The 612 bytes are the twelve of "[GlobalMsg]," plus the 600 ones.
    EXPECT_EQ(window.memo1[0], QStringLiteral("Extern. Request refused: 612 bytes, at most 512"));
    EXPECT_FALSE(messages.inbox().MessagePending);
    EXPECT_FALSE(messages.timerActive());

    // A solo message in "solo fec" is listed and armed.
    const QByteArray solo =
        "[SoloMsg],S1,Name,10491500,9750000,no,1500,DVB-S2,QPSK,3/4,L,On,A,13,Off,256,257,H264,AAC,16/9";
    sendDatagram(solo, port);
    // 21 lines: the old one plus the twenty of the solo layout, so the solo header sits at index
    // 1.
    ASSERT_TRUE(waitFor([&] { return window.memoStation.size() == 21; }, 3000));
    EXPECT_EQ(window.memoStation[1], QStringLiteral("[SoloMsg]"));
    EXPECT_TRUE(messages.inbox().MessagePending);

    // Two global messages 100 ms apart: the mode goes to blind, both are listed, only the
    // second is applied, once, 500 ms later.
    sendDatagram(GlobalExample, port);
    QThread::msleep(100);
    sendDatagram("[GlobalMsg],1260000,0,no,250,no,yes,DVB-S2,A,0,Off", port);
    ASSERT_TRUE(waitFor([&] { return !window.applied.empty(); }, 3000));
    // Events keep running past the first application to show that no second one follows.
    runEventsFor(700);
    EXPECT_EQ(window.mode, SearchBlind);
    EXPECT_EQ(window.modeChanges, 1);
    // 22 lines: the mode change emptied the memo before the first global message was listed, then
    // each message added eleven, so the second starts at index 11.
    ASSERT_EQ(window.memoStation.size(), 22);
    EXPECT_EQ(window.memoStation[0], QStringLiteral("[GlobalMsg]"));
    EXPECT_EQ(window.memoStation[11], QStringLiteral("[GlobalMsg]"));
    EXPECT_EQ(window.memoStation[12], QStringLiteral("1260000"));
    ASSERT_EQ(window.applied.size(), 1u);
    EXPECT_TRUE(contains(window.applied[0], {TuningControl::mskFrequency, 0, "01260000"}));
    EXPECT_TRUE(contains(window.applied[0], {TuningControl::MemoStation, 0, "***  message applied  ***"}));
    EXPECT_FALSE(messages.inbox().MessagePending);
    EXPECT_FALSE(messages.timerActive());

    // A solo message outside its mode: nothing at all.
    sendDatagram(solo, port);
    // In blind mode a solo message is ignored: no line and nothing armed.
    runEventsFor(300);
    EXPECT_EQ(window.memoStation.size(), 22);
    EXPECT_FALSE(messages.inbox().MessagePending);
}

// A header none of the three is armed without a line and applied as a global message after
// "not Global message"; a short global message is listed by its layout and applied.
TEST(TuningMessages, AnyHeaderAndAnyFieldCountIsArmed) {
    RecordingMessageWindow window;
    TuningMessages messages(window);
    // receive is called directly, without a socket.
    messages.receive("hello,world");
    // The unknown header lists nothing and leaves the mode alone, yet the message is armed and the
    // timer started.
    EXPECT_TRUE(window.memoStation.isEmpty());
    EXPECT_EQ(window.mode, SearchSoloFec);
    EXPECT_TRUE(messages.inbox().MessagePending);
    EXPECT_TRUE(messages.timerActive());
    // Calling the timer slot by hand has the same effect as the timer firing.
    messages.TimerSendMessageTimer();
    ASSERT_EQ(window.applied.size(), 1u);
    EXPECT_EQ(window.applied[0].front(), (TuningStep{TuningControl::Memo1, 0, "not Global message"}));
    EXPECT_TRUE(contains(window.applied[0], {TuningControl::mskFrequencyChange, 0, ""}));

    // The empty field vanishes, so the frequency is the second line; the mode changes to blind,
    // which empties the memo before the eleven lines arrive.
    messages.receive("[GlobalMsg],,1255000");
    EXPECT_EQ(window.mode, SearchBlind);
    ASSERT_EQ(window.memoStation.size(), 11);
    EXPECT_EQ(window.memoStation[1], QStringLiteral("1255000"));
    messages.TimerSendMessageTimer();
    ASSERT_EQ(window.applied.size(), 2u);
    EXPECT_TRUE(contains(window.applied[1], {TuningControl::mskFrequency, 0, "01255000"}));
    EXPECT_FALSE(contains(window.applied[1], {TuningControl::Memo1, 0, "not Global message"}));
    // The "not Global message" text travels as a step, never as a memo1 line.
    EXPECT_TRUE(window.memo1.isEmpty());
}

TEST(TuningMessages, WithoutAutoTheMessageWaitsForApply) {
    RecordingMessageWindow window;
    window.autoChecked = false;
    TuningMessages messages(window);
    messages.receive(GlobalExample);
    EXPECT_TRUE(messages.timerActive());
    // With auto-apply off, the timer firing applies nothing and the timer stays active until the
    // button is clicked.
    messages.TimerSendMessageTimer();
    EXPECT_TRUE(window.applied.empty());
    EXPECT_TRUE(messages.timerActive());
    messages.ConfigStationBtnClick();
    ASSERT_EQ(window.applied.size(), 1u);
    // The button applies the pending message and stops the timer.
    EXPECT_FALSE(messages.timerActive());
    messages.ConfigStationBtnClick();  // nothing pending
    EXPECT_EQ(window.applied.size(), 1u);
}
