/*
 * Keeps one constant row of hardware facts for each board type 0 to 7, and serves it by board
 * number or by demodulator address. The rows are built at compile time from three complete rows:
 * NoBoard for board 0, Stv6110Board for boards 1 to 4, and Stv6120Board for boards 5 to 7. Each
 * builder copies its base, renumbers it through withBoard and overwrites only the fields that
 * differ, so a change to a base row reaches every board built from it unless that board overrides
 * the field. boardFacts indexes the array, while firstBoardAt scans it in order, so row order
 * decides which board an address maps to.
 */
#include "hardware/boards.h"

#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"
#include "hardware/symbol_rate.h"

#include <array>

namespace hw {
namespace {

// Demodulator operation tables, one per chip, shared by pointer between rows. Only the STV0913
// table has setup additions, and only the STV0910 table has a hold step with a failure text.
const DemodOps Stv0903Ops{.name = "STV0903",
                          .init = InitSTV0903,
                          .initText = "STV0903 init OK",
                          .additions = {},
                          .hold = {},
                          .holdFailure = nullptr,
                          .mid = 0x20,
                          .dumpFile = "contenuSTV0903.txt"};
const DemodOps Stv0913Ops{.name = "STV0913",
                          .init = InitSTV0913,
                          .initText = "STV0913 init OK",
                          .additions = Stv0913SetupAdditions,
                          .hold = {},
                          .holdFailure = nullptr,
                          .mid = 0x51,
                          .dumpFile = "contenuSTV0913.txt"};
const DemodOps Stv0910Ops{.name = "STV0910",
                          .init = InitSTV0910,
                          .initText = "STV0910 init OK",
                          .additions = {},
                          .hold = Stv0910HoldPath1,
                          .holdFailure = "2d Demod not in reset mode",
                          .mid = 0,
                          .dumpFile = "contenuSTV0910.txt"};

// Model texts for a model that does not exist: both strings are null and there is no schematic.
constexpr ModelTexts NoTexts{nullptr, nullptr, Schematic::None};

// Boards 1 and 4: STV0903 + STV6110.
constexpr BoardFacts Stv6110Board{
    .board = 1,
    .demod = DemodChip::Stv0903,
    .demodOps = &Stv0903Ops,
    .demodAddress = 0xD0,
    .pathOffset = 0,
    .quartz = 16'000'000,
    .masterClock = ClockSTV0903At16MHz,
    .tunerFreqMin = 650'000,
    .tunerFreqMax = 2'600'000,
    .tunerBandwidthMax = 31,
    .tuner = &Stv6110Ops,
    .tuners = {0xC0, 0},
    .tunerReferenceKhz = 16'000,
    .tunerProbe = TunerProbe::ViaD0,
    .lnaSockets = false,
    .boardWithLnas = 0,
    .lnasFitted = false,
    .lnaNimName = nullptr,
    .lnaNimNamePro = nullptr,
    .socketChoice = false,
    .needsModelFlag = false,
    .demodTunerControl = true,
    .memoLine = "Sharp or Samsung NIM detected",
    .nimName = "SHARP/Samsung",
    .basic = {"Varkendaler V1", "  Varkendaler with NIM Sharp or Samsung detected  ", Schematic::Plain},
    .pro = NoTexts,
    .pro2ModelName = nullptr,
    .express = NoTexts,
    .lnbGroupsByBridge = false,
    .firstGenerationCard = true,
    .reportsBasebandGain = true,
    .frontEnd = true,
    .gainMin = 0,
    .gainMax = 8,
    .gainPosition = 0,
    .pushPullCaption = "+1.2dB",
    .pushPullChecked = false,
    .agc1RefPosition = 44,
    .oscilloScaleChecked = true,
    .autoBasebandGain = true,
    .rfLevels = RfLevelsStv6110,
    .rfLevelConstant = -8,
    .tunerDumpFile = "contenuSTV6110.txt",
    .registerMap = stv0903::RegisterMap,
};

// Boards 5 and 6: STV0910 + STV6120, board 6 with the LNAs.
constexpr BoardFacts Stv6120Board{
    .board = 5,
    .demod = DemodChip::Stv0910,
    .demodOps = &Stv0910Ops,
    .demodAddress = 0xD2,
    .pathOffset = 0x200,
    .quartz = 30'000'000,
    .masterClock = ClockSTV0910At30MHz,
    .tunerFreqMin = 144'000,
    .tunerFreqMax = 2'450'000,
    .tunerBandwidthMax = 31,
    .tuner = &Stv6120Ops,
    .tuners = {0xC0, 0},
    .tunerReferenceKhz = 15'000,
    .tunerProbe = TunerProbe::ViaD2,
    .lnaSockets = true,
    .boardWithLnas = 6,
    .lnasFitted = false,
    .lnaNimName = "Serit FTS-4335",
    .lnaNimNamePro = "Serit FTS-4335",
    .socketChoice = true,
    .needsModelFlag = true,
    .demodTunerControl = false,
    .memoLine = "Serit FTS-43xx NIM detected",
    .nimName = "Serit FTS-43xx",
    .basic = {"Varkendaler V2", "  Varkendaler with NIM Serit FTS-433x detected  ", Schematic::Plain},
    .pro = {"VarkendalerPro V1", "  Varkendaler-Pro with NIM Serit FTS-433x detected  ", Schematic::Pro},
    .pro2ModelName = "VarkendalerPro V2",
    .express = {"Varkendaler-Express", "  Varkendaler-Express with NIM Serit FTS-4334 detected  ", Schematic::Plain},
    .lnbGroupsByBridge = true,
    .firstGenerationCard = false,
    .reportsBasebandGain = true,
    .frontEnd = true,
    .gainMin = 0,
    .gainMax = 8,
    .gainPosition = 0,
    .pushPullCaption = nullptr,
    .pushPullChecked = false,
    .agc1RefPosition = 88,
    .oscilloScaleChecked = false,
    .autoBasebandGain = false,
    .rfLevels = RfLevelsStv0910,
    .rfLevelConstant = -9,
    .tunerDumpFile = "contenuSTV6120.txt",
    .registerMap = stv0910::RegisterMap,
};

// Copies a row with only its number changed, so each derived row's board field matches its index
// in Boards.
constexpr BoardFacts withBoard(BoardFacts facts, uint8_t board) {
    facts.board = board;
    return facts;
}

// No module: only the texts that say so. Board types above 7 get the row without them.
constexpr BoardFacts NoBoard{
    .board = 0,
    .demod = DemodChip::None,
    .demodOps = nullptr,
    .demodAddress = 0,
    .pathOffset = 0,
    .quartz = 16'000'000,
    .masterClock = nullptr,
    .tunerFreqMin = 0,
    .tunerFreqMax = 0,
    .tunerBandwidthMax = 31,
    .tuner = nullptr,
    .tuners = {0xC0, 0},
    .tunerReferenceKhz = 0,
    .tunerProbe = TunerProbe::None,
    .lnaSockets = false,
    .boardWithLnas = 0,
    .lnasFitted = false,
    .lnaNimName = nullptr,
    .lnaNimNamePro = nullptr,
    .socketChoice = false,
    .needsModelFlag = false,
    .demodTunerControl = false,
    .memoLine = nullptr,
    .nimName = nullptr,
    .basic = NoTexts,
    .pro = NoTexts,
    .pro2ModelName = nullptr,
    .express = NoTexts,
    .lnbGroupsByBridge = false,
    .firstGenerationCard = false,
    .reportsBasebandGain = true,
    .frontEnd = false,
    .gainMin = 0,
    .gainMax = 8,
    .gainPosition = 0,
    .pushPullCaption = nullptr,
    .pushPullChecked = false,
    .agc1RefPosition = 44,
    .oscilloScaleChecked = true,
    .autoBasebandGain = false,
    .rfLevels = {},
    .rfLevelConstant = -8,
    .tunerDumpFile = nullptr,
    .registerMap = {},
};

// Board 0 starts from NoBoard but still probes at 0xD0 and uses the STV6110 RF levels. Its
// demodOps stays null, so firstBoardAt never returns this row.
constexpr BoardFacts board0() {
    BoardFacts f = NoBoard;
    f.tunerProbe = TunerProbe::ViaD0;
    f.demodTunerControl = true;  // a chip of unknown identity at 0xD0 is driven as an STV0903
    f.memoLine = "No NIM detected";
    f.nimName = "NO NIM";
    f.basic = {nullptr, "No NIM detected", Schematic::None};
    f.firstGenerationCard = true;
    f.rfLevels = RfLevelsStv6110;
    return f;
}

// Board 2 keeps board 1's demodulator address 0xD0, so firstBoardAt(0xD0) gives board 1, not this
// row. It widens tunerBandwidthMax from 31 to 44.
constexpr BoardFacts board2() {
    BoardFacts f = withBoard(Stv6110Board, 2);
    f.demod = DemodChip::Stv0913;
    f.demodOps = &Stv0913Ops;
    f.masterClock = ClockSTV0913At16MHz;
    f.tunerBandwidthMax = 44;
    f.tuner = &Stv6111Ops;
    f.memoLine = "Serit NIM detected";
    f.nimName = "SERIT SP2246";
    f.basic = {"Varkendaler V1", "  Varkendaler with NIM Serit SP2246 detected  ", Schematic::Plain};
    f.pushPullCaption = nullptr;
    f.autoBasebandGain = false;
    f.tunerDumpFile = "contenuSTV6111.txt";
    f.registerMap = stv0913::RegisterMap;
    return f;
}

// Board 3 has its own address 0xD4, a 27 MHz quartz and the STB6100 tuner. It narrows the tuning
// range to 950,000 to 2,150,000, sets the gain range to 2 to 14 starting at 7, and is the only row
// with reportsBasebandGain false.
constexpr BoardFacts board3() {
    BoardFacts f = withBoard(Stv6110Board, 3);
    f.demodAddress = 0xD4;
    f.quartz = 27'000'000;
    f.masterClock = ClockSTV0903At27MHz;
    f.tunerFreqMin = 950'000;
    f.tunerFreqMax = 2'150'000;
    f.tuner = &Stb6100Ops;
    f.tunerReferenceKhz = 27'000;
    f.tunerProbe = TunerProbe::Block;
    f.memoLine = "Eardatek NIM detected";
    f.nimName = "EARDATEK";
    f.basic = {"Varkendaler V1", "     Varkendaler with NIM  Eardatek detected  ", Schematic::Plain};
    f.gainMin = 2;
    f.gainMax = 14;
    f.gainPosition = 7;
    f.pushPullCaption = "+3dB";
    f.pushPullChecked = true;
    f.reportsBasebandGain = false;
    f.rfLevels = RfLevelsStb6100;
    f.rfLevelConstant = -13;
    f.tunerDumpFile = "contenuSTB6100.txt";
    return f;
}

// Never identified; driven like board 1.
constexpr BoardFacts board4() {
    // Board 4 keeps board 1's address and operations but has no RF level table and no register
    // map.
    BoardFacts f = withBoard(Stv6110Board, 4);
    f.memoLine = "unknown NIM detected";
    f.nimName = "";
    f.basic = {"????????", "   Please Wait 10 sec, Varkendale V0.9 is loading...   ", Schematic::None};
    f.rfLevels = {};
    f.registerMap = {};
    return f;
}

// Board 5 with an LNA found; the detection never gives it, so it has no texts of its own.
constexpr BoardFacts board6() {
    // Row 5's boardWithLnas points at this row; this row resets the field to 0. It replaces the
    // LNA NIM names and clears every model text it inherited.
    BoardFacts f = withBoard(Stv6120Board, 6);
    f.boardWithLnas = 0;
    f.lnasFitted = true;
    f.lnaNimName = "Serit FTS-4334L";
    f.lnaNimNamePro = "Serit FTS-4334Pro";
    f.needsModelFlag = false;
    f.memoLine = nullptr;
    f.nimName = nullptr;
    f.basic = f.pro = f.express = NoTexts;
    f.pro2ModelName = nullptr;
    f.lnbGroupsByBridge = false;
    f.rfLevelConstant = 1;
    return f;
}

// STV0910 + two STV6111 on sockets A and B.
constexpr BoardFacts board7() {
    // Board 7 is the only row at 0xD6 and the only one with a second tuner address, 0xC6. It takes
    // the STV6111 tuner with board 1's range of 650,000 to 2,600,000, and turns off the LNA and
    // model-flag fields it inherited from board 5.
    BoardFacts f = withBoard(Stv6120Board, 7);
    f.demodAddress = 0xD6;
    f.tunerFreqMin = 650'000;
    f.tunerFreqMax = 2'600'000;
    f.tunerBandwidthMax = 44;
    f.tuner = &Stv6111Ops;
    f.tuners[1] = 0xC6;
    f.tunerProbe = TunerProbe::Direct;
    f.lnaSockets = false;
    f.boardWithLnas = 0;
    f.lnaNimName = f.lnaNimNamePro = nullptr;
    f.needsModelFlag = false;
    f.memoLine = "Serit FTS4339 NIM detected";
    f.nimName = "FTS-4339";
    f.basic = {"Varkendaler V2", "  Varkendaler with NIM Serit FTS-4339 detected  ", Schematic::Pro};
    f.pro = {"VarkendalerPro V1", "  Varkendaler-Pro with NIM Serit FTS-4339 detected  ", Schematic::Pro};
    f.pro2ModelName = nullptr;
    f.express = NoTexts;
    f.lnbGroupsByBridge = false;
    f.rfLevelConstant = 11;
    f.tunerDumpFile = "contenuSTV6111AetB.txt";
    f.registerMap = {};
    return f;
}

// Position in this array is the board number; rows 1 and 5 are the base rows themselves.
constexpr std::array<BoardFacts, BoardTypeCount> Boards{
    board0(), Stv6110Board, board2(), board3(), board4(), Stv6120Board, board6(), board7(),
};

}  // namespace

// Numbers outside the table get NoBoard rather than row 0: NoBoard has no tuner probe, no texts
// and no RF levels.
const BoardFacts& boardFacts(uint8_t board) { return board < Boards.size() ? Boards[board] : NoBoard; }

// Rows without demodulator operations are skipped and the first match wins. 0xD0 gives board 1,
// although boards 2 and 4 share that address; 0xD2 gives board 5 rather than 6; 0xD4 gives board
// 3; 0xD6 gives board 7; any other address gives null.
const BoardFacts* firstBoardAt(uint8_t address) {
    for (const BoardFacts& f : Boards)
        if (f.demodOps && f.demodAddress == address)
            return &f;
    return nullptr;
}

}  // namespace hw
