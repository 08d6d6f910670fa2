// Register transactions over the emulated bus: retries, the repeater gate, block reads,
// display writes and the recovery after a bridge that stopped answering.

#include "box_fixture.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/transfer_trace.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace hw;

namespace {

// Acknowledges its address only from the n-th selection on; remembers the bytes written.
class LateDevice : public emu::I2cDevice {
public:
    // select acknowledges only once the selection count exceeds nacks_: with 10, selections 1 to
    // 10 fail and the 11th succeeds. readByte counts up from 0, one per byte read.
    explicit LateDevice(int nacks) : nacks_(nacks) {}
    bool select(bool) override { return ++selects > nacks_; }
    bool writeByte(uint8_t b) override {
        written.push_back(b);
        return true;
    }
    uint8_t readByte() override { return next++; }
    int selects = 0;
    std::vector<uint8_t> written;
    uint8_t next = 0;

private:
    int nacks_;
};

}  // namespace

using RegisterIoTest = EmulatedBoxTest;

TEST_F(RegisterIoTest, DemodulatorWriteThenReadBack) {
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF11C, 0x5A));
    EXPECT_EQ(demod().reg(0xF11C), 0x5A);
    uint8_t v = 0;
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    EXPECT_EQ(v, 0x5A);
}

// A register write and a register read each cost exactly one USB write and one USB read; the two
// replies bring nine bytes in all.
TEST_F(RegisterIoTest, OneUsbWriteAndOneReadPerTransaction) {
    box->resetCounters();
    uint8_t v = 0;
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF11C, 0x5A));
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    const auto c = box->counters();
    EXPECT_EQ(c.writes, 2u);
    EXPECT_EQ(c.reads, 2u);
    EXPECT_EQ(c.bytesIn, 4u + 5u);
}

// A read against the absent address 0xD0 costs 26 USB writes, twice the 13 of a write. A failed
// demodulator read sets the value to 0.
TEST_F(RegisterIoTest, AbsentDeviceCostsTheWholeRetryBudget) {
    const struct {
        bool read;
        uint64_t attempts;
    } cases[] = {{true, 26}, {false, 13}};
    for (const auto& c : cases) {
        box->resetCounters();
        uint8_t v = 0x77;
        const bool ok =
            c.read ? ReadDemodRegister(link(), 0xD0, 0xF100, v) : WriteDemodRegister(link(), 0xD0, 0xF100, 1);
        EXPECT_FALSE(ok);
        if (c.read) {
            EXPECT_EQ(v, 0);  // a failed read leaves 0
        }
        EXPECT_EQ(box->counters().writes, c.attempts) << (c.read ? "read" : "write");
    }
}

TEST_F(RegisterIoTest, TunerAccessGoesThroughTheRepeaterAndClosesIt) {
    ASSERT_TRUE(WriteTunerRegister(link(), 0xD2, 0xC0, 0x03, 0x9C));
    auto* tuner = static_cast<emu::RegisterDevice8*>(box->bus().device(0xC0));
    EXPECT_EQ(tuner->reg(0x03), 0x9C);
    EXPECT_EQ(demod().reg(I2CRPT), 0x38);
    const auto& writes = demod().writeLog();
    ASSERT_GE(writes.size(), 2u);
    // Before the tuner write, the repeater register is written as 0xB8, the closed value 0x38 with
    // the gate bit 0x80 set. It is then written back to 0x38.
    EXPECT_EQ(writes[writes.size() - 2], std::make_pair(I2CRPT, uint8_t(0xB8)));
    uint8_t v = 0;
    ASSERT_TRUE(ReadTunerRegister(link(), 0xD2, 0xC0, 0x03, v));
    EXPECT_EQ(v, 0x9C);
}

// Unlike a demodulator read, a failed tuner read leaves the caller's value untouched, and the gate
// is still closed again afterwards.
TEST_F(RegisterIoTest, FailedTunerReadLeavesTheValueAndClosesTheGate) {
    box->bus().setSilenced(0xC0, true);
    uint8_t v = 0x42;
    EXPECT_FALSE(ReadTunerRegister(link(), 0xD2, 0xC0, 0x00, v));
    EXPECT_EQ(v, 0x42);
    EXPECT_EQ(demod().reg(I2CRPT), 0x38);
}

TEST_F(RegisterIoTest, GateVariantsOpenTheRightDemodulator) {
    uint8_t v = 0;
    // Via D2 from a board whose demodulator sits at 0xD6: the gate write goes to 0xD2.
    demod().writeLog().clear();
    EXPECT_TRUE(ReadTunerRegisterViaD2(link(), 0xD6, 0xC0, 0x00, v));
    EXPECT_EQ(demod().writeLog(), (std::vector<std::pair<uint16_t, uint8_t>>{{I2CRPT, 0xB8}, {I2CRPT, 0x38}}));
    // Via D0 with no demodulator at 0xD0: the opening fails before the tuner is touched.
    demod().writeLog().clear();
    EXPECT_FALSE(ReadTunerRegisterViaD0(link(), 0xD2, 0xC0, 0x00, v));
    EXPECT_TRUE(demod().writeLog().empty());
}

// The tuner answers only while bit 0x80 of the repeater register is set. It returns 0, 1, 2 and so
// on, so values[i] == i shows the block arrives in order with no byte lost or repeated.
TEST_F(RegisterIoTest, BlockReadDeliversRegistersZeroToElevenInOrder) {
    emu::BoxDescription d = emu::defaultBox();
    d.boardType = 3;
    install(d);
    auto tuner = std::make_shared<LateDevice>(0);
    auto gate = [this] { return (demod().reg(I2CRPT) & 0x80) != 0; };
    box->bus().attach(0xC0, tuner, gate);
    std::array<uint8_t, 12> values{};
    ASSERT_TRUE(ReadTunerRegisterBlock(link(), 0xC0, values));
    for (uint8_t i = 0; i < 12; ++i)
        EXPECT_EQ(values[i], i);
    // After the block read, the repeater register holds 0x48, not the 0x38 the single-register
    // accesses leave.
    EXPECT_EQ(demod().reg(I2CRPT), 0x48);
}

TEST_F(RegisterIoTest, DisplayWriteGoesOnAfterALateAcknowledge) {
    const struct {
        int nacks;
        bool ok;
    } cases[] = {{0, true}, {10, true}, {11, false}};
    // Both the one-byte write and the register write go on through ten refused selections and give
    // up at eleven. When they give up, nothing reaches the device.
    for (const auto& c : cases) {
        auto display = std::make_shared<LateDevice>(c.nacks);
        box->bus().attach(0x4E, display);
        EXPECT_EQ(I2cWriteByte(link(), 0x4E, 0x41), c.ok) << c.nacks;
        EXPECT_EQ(display->written, c.ok ? std::vector<uint8_t>{0x41} : std::vector<uint8_t>{}) << c.nacks;
        auto oled = std::make_shared<LateDevice>(c.nacks);
        box->bus().attach(0x78, oled);
        EXPECT_EQ(I2cWriteRegister8(link(), 0x78, 0x40, 0x99), c.ok) << c.nacks;
    }
}

// While the bridge is unresponsive the read fails. Advancing one second makes the next
// resynchronisation due, so the following read must first clear the stale replies.
TEST_F(RegisterIoTest, RecoversAfterTheBridgeStoppedAnswering) {
    box->setUnresponsive(true);
    uint8_t v = 0;
    EXPECT_FALSE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    box->setUnresponsive(false);
    clock.advance(1'000'000);  // the next resynchronisation is due
    // The late answers of the old commands must not be taken for the new ones.
    demod().setReg(0xF11C, 0x66);
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    EXPECT_EQ(v, 0x66);
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF11D, 0x12));
    EXPECT_EQ(demod().reg(0xF11D), 0x12);
}

TEST_F(RegisterIoTest, LateRepliesAreNotTakenForTheNextAnswer) {
    demod().setReg(0xF11C, 0x11);
    demod().setReg(0xF11D, 0x22);
    // Every reply arrives 1.5 s late.
    box->delayReplies(1500000);  // longer than the channel's time-out
    // The first attempt times out; the next one resynchronises past the late answers.
    uint8_t v = 0;
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    EXPECT_EQ(v, 0x11);
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11D, v));
    EXPECT_EQ(v, 0x22);
}

// A 10 ms tick of reads on a bridge whose answers stop after start-up: after the first time-out
// and the failed resynchronisation, a tick waits on the bridge at most once a second, the
// others fail at once; once the answers come again, the reads recover within a second.
TEST_F(RegisterIoTest, ABridgeThatGoesSilentCostsOneTimeOutASecond) {
    emu::BoxDescription d = emu::defaultBox();
    d.channelAFaults.lateReplies.push_back({1000, 5000});
    install(d);
    demod().setReg(0xF11C, 0x5C);
    const uint16_t regs[] = {0xF11C, 0xF11D, 0xF11E};
    const uint64_t silentFrom = 1'000'000, silentUntil = 6'000'000;
    uint64_t lastSlowEnd = 0, firstGood = 0;
    int slowTicks = 0, ticks = 0;
    // The loop runs 10 ms ticks until three seconds after the silence ends. A tick that fails and
    // takes over 50 ms counts as slow. The first slow tick may take up to 2.1 s; each later one at
    // most 1.1 s and at least one second after the previous slow tick ended. Fast failing ticks
    // must send nothing.
    while (clock.nowMicroseconds() < silentUntil + 3'000'000) {
        const uint64_t start = clock.nowMicroseconds();
        const uint64_t writes = box->counters().writes;
        std::array<uint8_t, 3> values{};
        const bool ok = ReadDemodRegisters(link(), 0xD2, regs, values);
        const uint64_t cost = clock.nowMicroseconds() - start;
        ++ticks;
        if (ok && start >= silentUntil && firstGood == 0) {
            firstGood = start;
            EXPECT_EQ(values[0], 0x5C);
        }
        if (start >= silentFrom && start < silentUntil && !ok) {
            if (cost > 50'000) {
                // The first: one time-out and one failed resynchronisation; then one of either.
                EXPECT_LE(cost, slowTicks == 0 ? 2'100'000u : 1'100'000u) << start;
                EXPECT_GE(start, lastSlowEnd + (slowTicks == 0 ? 0 : 1'000'000)) << start;
                ++slowTicks;
                lastSlowEnd = start + cost;
            } else {
                EXPECT_EQ(box->counters().writes, writes) << "nothing is sent while the bridge is silent";
            }
        }
        clock.advance(10'000);
    }
    // Two to four slow ticks over five silent seconds, and more than 300 ticks in all, show that
    // most ticks failed without waiting.
    EXPECT_GE(slowTicks, 2);
    EXPECT_LE(slowTicks, 4);
    EXPECT_GT(ticks, 300);  // the ticks in between do not wait
    ASSERT_NE(firstGood, 0u);
    // The first good read after the silence must come within 1.1 s, and the link must no longer be
    // marked unresponsive.
    EXPECT_LE(firstGood, silentUntil + 1'100'000);
    EXPECT_FALSE(link().Unresponsive);
    uint8_t v = 0;
    ASSERT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    EXPECT_EQ(v, 0x5C);
}

TEST_F(RegisterIoTest, TransactionsFailAtOnceWhileTheBridgeIsNotAnswering) {
    box->setUnresponsive(true);
    uint8_t v = 0;
    EXPECT_FALSE(ReadDemodRegister(link(), 0xD2, 0xF11C, v));
    ASSERT_TRUE(link().Unresponsive);
    // Once one failed read has marked the link unresponsive, each kind of transaction, including
    // the void indicator and reset calls, must return within 50 ms and send no USB write.
    const struct {
        const char* what;
        std::function<bool()> run;
    } cases[] = {
        {"demodulator read", [&] { return ReadDemodRegister(link(), 0xD2, 0xF11C, v); }},
        {"demodulator write", [&] { return WriteDemodRegister(link(), 0xD2, 0xF11C, 1); }},
        {"tuner read", [&] { return ReadTunerRegister(link(), 0xD2, 0xC0, 0x00, v); }},
        {"display write", [&] { return I2cWriteByte(link(), 0x4E, 0x41); }},
        {"GPIO read", [&] { return ReadGpioHigh(link()) != 0; }},
        {"indicators", [&] { SetIndicatorLeds(link(), true, true); return false; }},
        {"reset pulse", [&] { PulseNimReset(link()); return false; }},
    };
    for (const auto& c : cases) {
        const uint64_t start = clock.nowMicroseconds();
        box->resetCounters();
        EXPECT_FALSE(c.run()) << c.what;
        // Only the operation's own waits (the repeater's, the pins'), no reply time-out.
        EXPECT_LT(clock.nowMicroseconds() - start, 50'000u) << c.what;
        EXPECT_EQ(box->counters().writes, 0u) << c.what;
    }
}

TEST_F(RegisterIoTest, ShortWriteIsRetriedWhole) {
    const uint32_t cuts[] = {1, 2, 5, 17, 40};
    // Each cut makes one write reach the bridge short. The whole write must be sent again, so the
    // register ends up with the value and reads back.
    for (uint32_t cut : cuts) {
        box->setShortWrite(cut);
        const uint8_t value = static_cast<uint8_t>(cut);
        EXPECT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF120, value)) << cut;
        EXPECT_EQ(demod().reg(0xF120), value) << cut;
        uint8_t v = 0;
        EXPECT_TRUE(ReadDemodRegister(link(), 0xD2, 0xF120, v)) << cut;
        EXPECT_EQ(v, value) << cut;
    }
}

TEST_F(RegisterIoTest, TransactionsFailWhileChannelAIsClosed) {
    // With channel A closed, demodulator and tuner transactions all fail.
    CloseChannelA(link());
    uint8_t v = 0;
    EXPECT_FALSE(WriteDemodRegister(link(), 0xD2, 0xF120, 1));
    EXPECT_FALSE(ReadDemodRegister(link(), 0xD2, 0xF120, v));
    EXPECT_FALSE(WriteTunerRegister(link(), 0xD2, 0xC0, 0, 0));
}

namespace {

// Each pin level becomes three bytes: 0x80, the level, and the direction, which defaults to 0x33.
std::vector<uint8_t> pins(std::initializer_list<uint8_t> levels, uint8_t direction = 0x33) {
    std::vector<uint8_t> c;
    for (uint8_t v : levels)
        c.insert(c.end(), {0x80, v, direction});
    return c;
}

// Appends b to a and returns a, so expected bytes can be chained with <<.
std::vector<uint8_t>& operator<<(std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Each non-empty trace line is a kind token followed by hex bytes. kinds collects the tokens in
// file order and the returned vectors hold the bytes of the same lines.
std::vector<std::vector<uint8_t>> parseTrace(const QString& path, QStringList* kinds) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<std::vector<uint8_t>> lines;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> parts = line.split(' ');
        kinds->append(QString::fromLatin1(parts[0]));
        std::vector<uint8_t> bytes;
        for (int i = 1; i < parts.size(); ++i)
            bytes.push_back(static_cast<uint8_t>(parts[i].toUInt(nullptr, 16)));
        lines.push_back(bytes);
    }
    return lines;
}

}  // namespace

TEST_F(RegisterIoTest, TraceOfADemodulatorWriteIsOneWriteAndOneRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    setChannelATraceFile(path.toStdString());
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF11C, 0x5A));
    setChannelATraceFile("");

    // START, four bytes each followed by its acknowledge bit, STOP, send-immediate.
    std::vector<uint8_t> expected;
    expected << pins({3, 3, 3, 3, 1, 1, 1, 1, 0});
    bool first = true;
    // Every byte after the first is preceded by one pin setting at level 0. Each byte is wrapped
    // by the 0x11 0x00 0x00 prefix, a pin setting with direction 0x31 and the bytes 0x27 0x00.
    for (uint8_t b : {0xD2, 0xF1, 0x1C, 0x5A}) {
        if (!first)
            expected << pins({0});  // SDA driven again before the next byte
        first = false;
        expected << std::vector<uint8_t>{0x11, 0x00, 0x00, b} << pins({0}, 0x31) << std::vector<uint8_t>{0x27, 0x00};
    }
    expected << pins({1, 1, 1, 1, 3, 3, 3, 3}) << pins({3}, 0x30) << std::vector<uint8_t>{0x87};

    QStringList kinds;
    const auto lines = parseTrace(path, &kinds);
    EXPECT_EQ(kinds, (QStringList{"W", "R"}));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], expected);
    // The read line holds four zero bytes, as many as the bytes written.
    EXPECT_EQ(lines[1], (std::vector<uint8_t>{0, 0, 0, 0}));

    // The same bytes, decoded on a bus of their own, are START, D2 F1 1C 5A, STOP.
    emu::I2cBus bus;
    emu::MpsseEngine engine(bus);
    auto chip = std::make_shared<emu::RegisterDevice16>();
    bus.attach(0xD2, chip);
    // Replaying only the written line through a separate engine and bus must give one START, one
    // STOP and one register write, 0x5A at 0xF11C.
    engine.setBitMode(0, 2);
    engine.write(lines[0].data(), lines[0].size(), 0);
    EXPECT_EQ(bus.startCount(), 1);
    EXPECT_EQ(bus.stopCount(), 1);
    EXPECT_EQ(chip->writeLog(), (std::vector<std::pair<uint16_t, uint8_t>>{{0xF11C, 0x5A}}));
}

TEST_F(RegisterIoTest, TraceOfAShortWriteHoldsOnlyTheBytesThatLeft) {
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    setChannelATraceFile(path.toStdString());
    // The first write is traced whole, so lines[0] is the full byte sequence the short write cuts.
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF120, 0x33));
    box->setShortWrite(5);
    ASSERT_TRUE(WriteDemodRegister(link(), 0xD2, 0xF120, 0x33));
    setChannelATraceFile("");

    QStringList kinds;
    const auto lines = parseTrace(path, &kinds);
    ASSERT_GE(lines.size(), 4u);
    ASSERT_EQ(kinds.mid(0, 3), (QStringList{"W", "R", "W"}));
    const std::vector<uint8_t>& whole = lines[0];
    ASSERT_GT(whole.size(), 5u);
    // The third line, the cut write, must hold exactly the first five bytes of the whole sequence.
    EXPECT_EQ(lines[2], std::vector<uint8_t>(whole.begin(), whole.begin() + 5));
    // The retry is traced whole.
    EXPECT_NE(std::find(lines.begin() + 3, lines.end(), whole), lines.end());
}
