// The module's start-up on every board type: what it logs, what it leaves in the module
// variables, the demodulator and the tuners, and how it ends when the module is missing,
// faulty or cannot be driven by the bridge.

#include "bringup_fixture.h"
#include "hardware/lna.h"
#include "hardware/setup_list.h"
#include "hardware/stb6100.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/transfer_trace.h"

#include <QFile>
#include <QTemporaryDir>
#include <map>

using namespace receiver;

namespace {

// The separator line the start-up puts in the memo before each later probe; the board memos below
// expect it before the synthesizer header and, on boards 5 and 6, again before the LNA header.
const QString X(70, QLatin1Char('x'));
// The headers carry their leading spaces; the memo is compared whole with EXPECT_EQ or searched
// with indexOf, so they must match character for character.
const QString DetectionHeader = "             ------ NIM and Demodulator detection  ------";
const QString SynthHeader = "                 ------ Synthesizer detection ------";
const QString LnaHeader = "           ------ LNA booster detection ------";

using Overrides = std::map<uint16_t, uint8_t>;

// What the STV0910 boards write after the list: the first demodulator stopped, the clock
// relaunch of path 2, the TS output set-up (the TS error bit "OFF", as the window starts).
const Overrides Stv0910After{{hw::stv0910::P1_DMDISTATE, 0x1C}, {hw::stv0910::P2_DMDISTATE, 0x15},
                             {hw::stv0910::P2_TSCFGM, 0x00}, {hw::stv0910::P2_TSCFGH, 0x82},
                             {hw::stv0910::P2_TSSTATEM, 0xB0}};

// One row per board file: the module variables the start-up must leave, the setup list the
// demodulator must end up holding, and the exact memo.
struct Board {
    const char* box;
    uint8_t boardType;
    uint8_t address;
    // Stored into DemodPathOffset; it is 0 on the boards with one demodulator and 0x200 on the
    // STV0910 boards.
    uint16_t offset;
    uint32_t quartz, freqMin, freqMax;
    uint32_t clock0903, clock0910;
    int bandwidthMax;
    // Every register in this list is checked against its listed value, unless the same register
    // also appears in after.
    std::span<const hw::RegisterWrite> list;
    Overrides after;  // registers the later steps leave different from (or beside) the list
    // The complete memo in order; it is compared as a whole, so one extra, missing or reordered
    // line fails the board.
    QStringList memo;
};

// Boards 5 and 6 share the STV0910 list and overrides and differ only in their LNA lines; board 7
// has the two-synthesizer memo.
const Board boards[] = {
    {"board1.box", 1, 0xD0, 0, 16'000'000, 650'000, 2'600'000, 120'000'000, 135'000'000, 31, hw::Stv0903SetupList,
     // NCOARSE of the normal clock, the built-in tuner's bandwidth, the TS error bit "OFF",
     // the repeater closed for a read
     {{hw::stv0903::NCOARSE, 29}, {hw::stv0903::TNRBW, 10}, {hw::stv0903::TSCFGH, 0x82}, {hw::stv0903::I2CRPT, 0x48}},
     {DetectionHeader, "Demodulator Identification : chip_ident($2), release($0).", "Demodulator found: STV0903",
      "writing test OK:255", "Sharp or Samsung NIM detected", "initializing STV0903STV/0913/0910", "STV0903 init OK", X,
      SynthHeader, "Synthesizer found by reading in  a register 0", "STV6110 init OK"}},
    {"board2.box", 2, 0xD0, 0, 16'000'000, 650'000, 2'600'000, 120'000'000, 135'000'000, 44, hw::Stv0913SetupList,
     {{hw::stv0913::GENCFG, 0x14}, {hw::stv0913::OUTCFG, 0x00}, {hw::stv0913::TMGTHRISE, 0x1E},  // additions
      {hw::stv0913::CAR3CFG, 0x02}, {hw::stv0913::TSTRES0, 0x00},
      {hw::stv0913::DEMOD, 0x0C},                                                               // bit 3
      {hw::stv0903::TNRRF1, 0x4E}, {hw::stv0903::TNRRF0, 0x70}, {hw::stv0903::TNRBW, 10},       // 1255 MHz, 10 MHz
      {hw::stv0913::TSCFGM, 0x00}, {hw::stv0913::TSCFGH, 0x82}, {hw::stv0913::TSSTATEM, 0xB0},  // TS output
      {hw::stv0913::I2CRPT, 0x38}},                                                             // repeater closed
     {DetectionHeader, "Demodulator Identification : chip_ident($5), release($1).", "Demodulator found: STV0913",
      "writing test OK:255", "Serit NIM detected", "initializing STV0903STV/0913/0910", "STV0913 init OK", X,
      SynthHeader, "Synthesizer found by reading in  a register 0", "STV6111 init OK"}},
    {"board3.box", 3, 0xD4, 0, 27'000'000, 950'000, 2'150'000, 135'000'000, 135'000'000, 31, hw::Stv0903SetupList,
     {{hw::stv0903::TNRBW, 10}, {hw::stv0903::TSCFGH, 0x82}, {hw::stv0903::I2CRPT, 0x48}},
     {DetectionHeader, "STV0903 Identification correct : chip_ident($2), release($0).", "writing test OK:255",
      "Eardatek NIM detected", "initializing STV0903STV/0913/0910", "STV0903 init OK", X, SynthHeader,
      "Synthesizer found by reading in  a register 0", "STB6100 init OK"}},
    {"board5.box", 5, 0xD2, 0x200, 30'000'000, 144'000, 2'450'000, 60'000'000, 135'000'000, 31, hw::Stv0910SetupList,
     Stv0910After,
     {DetectionHeader, "STV0910 Identification correct : chip_ident($5), release($1).", "writing test OK:255",
      "Serit FTS-43xx NIM detected", "initializing STV0903STV/0913/0910", "STV0910 init OK", X, SynthHeader,
      "Synthesizer found by reading in  a register 0", "STV6120 init OK", X, LnaHeader, "LNA not found "}},
    {"board6.box", 6, 0xD2, 0x200, 30'000'000, 144'000, 2'450'000, 60'000'000, 135'000'000, 31, hw::Stv0910SetupList,
     Stv0910After,
     {DetectionHeader, "STV0910 Identification correct : chip_ident($5), release($1).", "writing test OK:255",
      "Serit FTS-43xx NIM detected", "initializing STV0903STV/0913/0910", "STV0910 init OK", X, SynthHeader,
      "Synthesizer found by reading in  a register 0", "STV6120 init OK", X, LnaHeader,
      "LNA found by reading in register0 the value : 0", "2nd LNA found by reading in register0 the value: 0"}},
    {"board7.box", 7, 0xD6, 0x200, 30'000'000, 650'000, 2'600'000, 60'000'000, 135'000'000, 44, hw::Stv0910SetupList,
     Stv0910After,
     {DetectionHeader, "STV0910 Identification correct : chip_ident($5), release($1).", "writing test OK:255",
      "Serit FTS4339 NIM detected", "initializing STV0903STV/0913/0910", "STV0910 init OK", X, SynthHeader,
      "Synthesizer found by reading in  a register 0", "2nd Synthesizer found by reading in  a register 0",
      "STV6111A init OK", "STV6111B init OK"}},
};

}  // namespace

using ModuleStartup = BringUpTest;

// Each board gets a fresh RecordingHost before its start, so the memo and calls checked are only
// those of that start.
TEST_F(ModuleStartup, EveryBoard) {
    for (const Board& b : boards) {
        SCOPED_TRACE(b.box);
        installBox(b.box);
        host = RecordingHost{};
        ASSERT_TRUE(startModule());
        EXPECT_EQ(host.memo, b.memo);
        // A successful start raises no message to the user.
        EXPECT_TRUE(notifier.recorder.messages().isEmpty());

        EXPECT_EQ(chips().BoardType, b.boardType);
        EXPECT_EQ(chips().DemodAddress, b.address);
        EXPECT_EQ(chips().DemodPathOffset, b.offset);
        EXPECT_EQ(chips().Quartz0903, b.quartz);
        EXPECT_EQ(rx.TunerFreqMin, b.freqMin);
        EXPECT_EQ(rx.TunerFreqMax, b.freqMax);
        EXPECT_EQ(rx.SymbolRateMin, 65'000u);
        EXPECT_EQ(rx.TunerBandwidthMax, b.bandwidthMax);
        EXPECT_EQ(chips().MasterClock0903, b.clock0903);
        EXPECT_EQ(chips().MasterClock0910, b.clock0910);

        // The demodulator holds its list with the later writes on top.
        auto& d = demodModel();
        // The expected value is the override when the register is in after, and the list value
        // otherwise; e.g. board 1's list writes NCOARSE, but 29 is expected because the normal
        // clock rewrites it.
        for (const hw::RegisterWrite& w : b.list) {
            const auto o = b.after.find(w.address);
            EXPECT_EQ(d.reg(w.address), o != b.after.end() ? o->second : w.value) << std::hex << w.address;
        }
        // This second pass also covers override registers the list never writes, such as the
        // STV0913 "additions" of board 2.
        for (const auto& [reg, value] : b.after)
            EXPECT_EQ(d.reg(reg), value) << std::hex << reg;
    }
}

TEST_F(ModuleStartup, TunersHoldTheirWorkedValues) {
    // Compares registers first to first+size-1 in order; first defaults to 0, and the STB6100
    // check starts at register 1.
    const auto expectRegisters = [](emu::RegisterDevice8& t, std::vector<uint8_t> expected, uint8_t first = 0) {
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_EQ(t.reg(static_cast<uint8_t>(first + k)), expected[k]) << "register " << first + k;
    };
    {
        SCOPED_TRACE("STV6110: gain 0 dB, 10 MHz, the bandwidth calibrated");
        installBox("board1.box");
        ASSERT_TRUE(startModule());
        // The tuner is reached at bus address 0xC0 on boards 1, 2, 3, 5 and 6; board 7's second
        // tuner is at 0xC6.
        expectRegisters(chip<emu::Stv6110Model>(0xC0), {0x5F, 0x10, 0xE7, 0x7F, 0x40, 0x00});
    }
    {
        SCOPED_TRACE("STV6111: 12 MHz, both calibrations done");
        installBox("board2.box");
        ASSERT_TRUE(startModule());
        expectRegisters(chip<emu::Stv6111Model>(0xC0),
                        {0x08, 0x41, 0x8F, 0x92, 0x39, 0x01, 0x00, 0x43, 0x02, 0xB1, 0x11});
    }
    {
        SCOPED_TRACE("STB6100: gain 0 dB (slider 7), 10 MHz");
        installBox("board3.box");
        ASSERT_TRUE(startModule());
        expectRegisters(chip<emu::Stb6100Model>(0xC0),
                        {0xE1, 0x5E, 0x26, 0x38, 0x37, 0xC0, 0xDC, 0x8F, 0x0D, 0xEB, 0xDE}, 1);
        // The STB6100 start also sets the window's gain slider: position 7 shows as "0" dB.
        EXPECT_EQ(host.controls.gainPosition, 7);
        EXPECT_EQ(host.controls.gainText, "0");
        EXPECT_TRUE(host.controls.pushPull);
    }
    for (const char* file : {"board5.box", "board6.box"}) {
        SCOPED_TRACE(std::string("STV6120: socket A paths, gain 0 dB, 10 MHz; ") + file);
        installBox(file);
        ASSERT_TRUE(startModule());
        // Starts from the STV6120 init table and patches only the bytes the start-up leaves
        // different.
        std::vector<uint8_t> expected(hw::Stv6120InitTable.begin(), hw::Stv6120InitTable.end());
        expected[1] = 0x30;   // SYN1 on, SD1off off, gain code 0
        expected[6] = 0xA0;   // bandwidth code 0, calibrated
        expected[8] = 0x09;   // calibrations done, VCO locked
        expected[9] = 0xF9;   // RF inputs: path 1 LNA A, path 2 LNA B
        expected[10] = 0x09;  // path 1, LNA B
        expected[11] = 0x53;  // SD2off on
        expectRegisters(chip<emu::Stv6120Model>(0xC0), expected);
        EXPECT_EQ(host.controls.bandwidthText, "10");
        EXPECT_TRUE(host.controls.paths.syn1);
        EXPECT_TRUE(host.controls.paths.sd2off);
    }
    {
        // This block relies on the last box installed by the loop above being board6.box; swapping
        // the loop's order would check board 5's LNAs instead.
        SCOPED_TRACE("LNAs of board 6");
        expectRegisters(chip<emu::LnaModel>(hw::LnaSocketB), {0x20, 0x0F, 0x50, 0x20});
        // Socket A differs from socket B only in register 1, because a gain reading was started on
        // it.
        expectRegisters(chip<emu::LnaModel>(hw::LnaSocketA), {0x20, 0x2F, 0x50, 0x20});  // a gain reading started
        ASSERT_TRUE(host.lnaGain);
        EXPECT_DOUBLE_EQ(*host.lnaGain, -15.35);  // code 15, band 0
        EXPECT_EQ(host.nimName, "Serit FTS-4334Pro");
    }
    {
        // The second STV6111 at 0xC6 still holds exactly its init table, so none of the slider's
        // writes reach it.
        SCOPED_TRACE("two STV6111 of board 7: only socket A's takes the slider");
        installBox("board7.box");
        ASSERT_TRUE(startModule());
        expectRegisters(chip<emu::Stv6111Model>(0xC0),
                        {0x08, 0x41, 0x8F, 0x92, 0x39, 0x01, 0x00, 0x43, 0x02, 0xB1, 0x11});
        expectRegisters(chip<emu::Stv6111Model>(0xC6),
                        std::vector<uint8_t>(hw::Stv6111InitTable.begin(), hw::Stv6111InitTable.end()));
    }
}

// The start-up's host steps differ from the reset chain: they include showModuleTexts, setNimName,
// showLnaReading, initLeds and switchLnbSupplyOff, and no threads are stopped or started.
TEST_F(ModuleStartup, HostStepsComeInTheirOrder) {
    installBox("board6.box");
    ASSERT_TRUE(startModule());
    EXPECT_EQ(host.calls, (std::vector<std::string>{
                              "showModuleTexts", "prepareFrontEnd", "setNimName", "showLnaReading", "initLeds",
                              "switchLnbSupplyOff", "lowSymbolRateSwitch", "chooseSearchAlgorithm", "showTunerControls",
                              "demodulatorSettingsBeforeTs(start-up)", "demodulatorSettingsAfterTs(start-up)"}));
    EXPECT_EQ(host.texts.modelName, "VarkendalerPro V2");
    EXPECT_EQ(host.texts.lnbGroupEnabled, true);

    // Reuses the fixture for a second box; the host is cleared so that nimName and lnaGain come
    // only from the board 5 start.
    installBox("board5.box");
    host = RecordingHost{};
    ASSERT_TRUE(startModule());
    EXPECT_EQ(host.nimName, "Serit FTS-4335");
    EXPECT_FALSE(host.lnaGain);
}

// With no demodulator answering, the start fails after the detection header alone, shows one
// message and hides the window.
TEST_F(ModuleStartup, EndsWhenNoModuleAnswers) {
    installBox("no_module.box");
    // Nothing may be written to the general-call address of a DemodAddress never set.
    auto generalCall = std::make_shared<emu::RegisterDevice16>();
    box->bus().attach(0x00, generalCall);
    EXPECT_FALSE(startModule());
    EXPECT_EQ(host.memo, QStringList{DetectionHeader});
    EXPECT_EQ(notifier.recorder.messages(), QStringList{"NIM not detected, we quit"});
    EXPECT_EQ(host.calls, std::vector<std::string>{"hideWindow"});
    EXPECT_TRUE(generalCall->writeLog().empty());
    // BoardType stays 0 when detection finds nothing.
    EXPECT_EQ(chips().BoardType, 0);
}

// Each case describes its box inline as key = value lines and gives the start's result, the board
// type, the messages shown and memo lines that must appear in the given order.
TEST_F(ModuleStartup, DetectionOutcomes) {
    const struct {
        const char* name;
        const char* box;
        bool ok;
        uint8_t board;
        QStringList lines;  // in this order among the memo lines
        QStringList messages;
    } cases[] = {
        {"write test read back wrong", "board = 1\ndemod_stuck = F536:FE", false, 1,
         {"Demodulator found: STV0903", "writing test failed: 254"}, {"NIM not detected, we quit"}},
        {"unknown chip at 0xD0", "board = 1\ndemod_mid = 21", true, 0,
         {"Demodulator Identification : chip_ident($2), release($1).", "writing test OK:255", "No NIM detected"}, {}},
        {"identity nibbles above 9 in capitals", "board = 1\ndemod_mid = A5", true, 0,
         {"Demodulator Identification : chip_ident($A), release($5).", "No NIM detected"}, {}},
        {"identity nibbles above 9 at 0xD2", "board = 5\ndemod_mid = 5C", true, 5,
         {"STV0910 Identification correct : chip_ident($5), release($C)."}, {}},
        {"zero identity", "board = 1\ndemod_mid = 0", false, 0, {"Demodulator chip not found, we got value :"},
         {"NIM not detected, we quit"}},
        {"zero identity at 0xD2", "board = 5\ndemod_mid = 0", false, 0, {"STV0910 not found, we got value :"},
         {"NIM not detected, we quit"}},
        {"board 5 on a basic bridge", "board = 5\nacbus = 0x00\ndevice = USB <-> NIM tuner A", false, 5,
         {"writing test OK:255", "Serit FTS-43xx NIM detected"}, {"Hardware incompatible, we quit"}},
        {"board 5 on an Express bridge", "board = 5\nacbus = 0x04\ndevice = Varkendaler-Express A", true, 5,
         {"Serit FTS-43xx NIM detected", "STV6120 init OK"}, {}},
    };
    // The host and the message recorder are cleared per case, so messages are compared exactly and
    // the memo holds only this start.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        installBox(c.box);
        host = RecordingHost{};
        notifier.recorder.clear();
        EXPECT_EQ(startModule(), c.ok);
        EXPECT_EQ(chips().BoardType, c.board);
        EXPECT_EQ(notifier.recorder.messages(), c.messages);
        // Each search starts from the previous match, so the listed lines must come in this order,
        // though other memo lines may lie between them.
        qsizetype at = 0;
        for (const QString& line : c.lines) {
            at = host.memo.indexOf(line, at);
            EXPECT_GE(at, 0) << line.toStdString();
        }
    }
    // An incompatible board initialises no tuner.
    installBox("board = 5\nacbus = 0x00\ndevice = USB <-> NIM tuner A");
    // The start that fails as "Hardware incompatible" leaves the STV6120's write log empty, so
    // that check comes before any tuner set-up.
    EXPECT_FALSE(startModule());
    EXPECT_TRUE(chip<emu::Stv6120Model>(0xC0).writeLog().empty());

    // A chip of unknown identity leaves the front-end controls as the window has them.
    installBox("board = 1\ndemod_mid = 21");
    host = RecordingHost{};
    EXPECT_TRUE(startModule());
    // With an unknown identity the start still returns true, but prepareFrontEnd is never called.
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "prepareFrontEnd"), 0);
}

// With demodulators at both 0xD0 and 0xD2, the one at 0xD2 decides the board, yet 0xD0 is still
// probed first.
TEST_F(ModuleStartup, ADemodulatorAt0xD2WinsOverOneAt0xD0) {
    installBox("board5.box");
    box->bus().attach(0xD0, std::make_shared<emu::DemodulatorModel>(emu::DemodChip::Stv0903));
    ASSERT_TRUE(startModule());
    EXPECT_EQ(chips().BoardType, 5);
    EXPECT_EQ(chips().DemodAddress, 0xD2);
    EXPECT_EQ(host.memo.mid(1, 3),
              (QStringList{"Demodulator Identification : chip_ident($2), release($0).", "Demodulator found: STV0903",
                           "STV0910 Identification correct : chip_ident($5), release($1)."}));
}

TEST_F(ModuleStartup, TraceOfABoard5StartCarriesTheListInOrder) {
    installBox("board5.box");
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    // The trace file is set just before the start and cleared just after, so it holds only this
    // start's transfers; the file is removed with the QTemporaryDir when the test ends.
    hw::setChannelATraceFile(path.toStdString());
    ASSERT_TRUE(startModule());
    hw::setChannelATraceFile("");

    // Replay the written bytes into an engine of its own and collect what the demodulator got.
    emu::I2cBus bus;
    // The replay uses a bus of its own with a plain 16-bit register device at 0xD2, so the log
    // shows exactly the writes addressed there, without any chip behaviour.
    emu::MpsseEngine engine(bus);
    auto demod = std::make_shared<emu::RegisterDevice16>();
    bus.attach(0xD2, demod);
    engine.setBitMode(0, 2);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QByteArray& line : f.readAll().split('\n')) {
        // Only lines starting with 'W' hold written bytes, and other lines are skipped, including
        // the empty piece after the final newline; mid(2) drops the "W " prefix.
        if (!line.startsWith('W'))
            continue;
        std::vector<uint8_t> bytes;
        for (const QByteArray& hex : line.mid(2).split(' '))
            bytes.push_back(static_cast<uint8_t>(hex.toUInt(nullptr, 16)));
        engine.write(bytes.data(), bytes.size(), 0);
    }
    const auto& writes = demod->writeLog();
    // Finds the first write equal to the list's first entry; from there, every entry must follow
    // with no other write between them.
    const auto first = std::find(writes.begin(), writes.end(),
                                 std::make_pair(hw::Stv0910SetupList[0].address, hw::Stv0910SetupList[0].value));
    ASSERT_NE(first, writes.end());
    // This guard keeps every first[k] read below inside the write log.
    ASSERT_GE(writes.end() - first, std::ptrdiff_t(hw::Stv0910SetupList.size()));
    for (size_t k = 0; k < hw::Stv0910SetupList.size(); ++k)
        EXPECT_EQ(first[k], std::make_pair(hw::Stv0910SetupList[k].address, hw::Stv0910SetupList[k].value)) << k;
}
