#pragma once
// What each board type is made of, in one table: its demodulator and tuners, where they
// sit on the bus, its clocks and limits, the texts and file names that name it, and the
// front-end controls that go with it. A board or a tuner is added here and nowhere else.

#include "hardware/measurement_tables.h"
#include "hardware/register_maps.h"
#include "hardware/setup_list.h"

#include <cstdint>
#include <span>

namespace hw {

struct ChipState;
struct FtdiLink;

enum class DemodChip : uint8_t { None, Stv0903, Stv0913, Stv0910 };

// How a board's tuner answers the probe: registers 0 to 3 read through the repeater of
// 0xD0, of 0xD2 or of DemodAddress, or the STB6100's block read.
enum class TunerProbe : uint8_t { None, ViaD0, ViaD2, Direct, Block };

// The operations of one tuner chip, each at a tuner address.
struct TunerOps {
    const char* name;  // "STV6110"
    bool (*init)(ChipState& chips, uint8_t tuner);
    // Board 2's STV6111 runs on 16 MHz, board 7's on the 30 MHz quartz divided by 2:
    // the board's tuner reference chooses.
    bool (*tune)(ChipState& chips, uint8_t tuner, uint32_t referenceKhz, uint32_t wantedKhz, uint32_t& tunedKhz);
    bool (*readFrequency)(ChipState& chips, uint8_t tuner, uint32_t& kHz);
    bool (*writeBandwidth)(ChipState& chips, uint8_t tuner, uint8_t mhz, uint8_t& mhzSet);
    bool (*readBandwidth)(ChipState& chips, uint8_t tuner, uint8_t& mhz);
    int bandwidthBaseMhz;  // the bandwidth slider's step 0; each step adds 2 MHz
    const char* bandwidthWriteFailure;
    const char* bandwidthReadFailure;
    // Baseband gain (none on the STV6111); the slider's step p stands for 2p + gainOffsetDb dB.
    bool (*writeGain)(ChipState& chips, uint8_t tuner, int db, int& dbSet);
    // `flag`: the STB6100's gain flag, shown on the push-pull box; false for the others.
    bool (*readGain)(ChipState& chips, uint8_t tuner, int& db, bool& flag);
    int gainOffsetDb;
    bool gainFlagOnPushPull;  // the gain read-back's flag ticks the push-pull box
    bool rfPaths;             // the STV6120's RF input and LNA path switches
};

// Each in its driver's file.
extern const TunerOps Stv6110Ops;
extern const TunerOps Stv6111Ops;
extern const TunerOps Stv6120Ops;
extern const TunerOps Stb6100Ops;

// The operations of one demodulator family at the start of the module.
struct DemodOps {
    const char* name;  // "STV0903"
    bool (*init)(FtdiLink& link, uint8_t device);
    const char* initText;  // logged after a successful set-up list
    // Written after the list, stopping at the first failure, nothing logged.
    std::span<const RegisterWrite> additions;
    // One write after the list whose failure is logged (none when `holdFailure` is null).
    RegisterWrite hold;
    const char* holdFailure;
    uint8_t mid;           // identity (MID) that names the chip where several share an address
    const char* dumpFile;  // register dump
};

struct BoardFacts;
// Programs the demodulator's PLL for the normal or the low symbol-rate clock.
using MasterClockPlan = bool (*)(ChipState& chips, const BoardFacts& board, bool lowSymbolRate);

enum class Schematic : uint8_t { None, Plain, Pro };

// Texts of the module for one kind of bridge.
struct ModelTexts {
    const char* modelName;   // VarkendalerNameTxt (nullptr: unchanged)
    const char* splashLine;  // the splash's first line
    Schematic schematic;     // the schematic the splash names
};

struct BoardFacts {
    uint8_t board;
    DemodChip demod;
    const DemodOps* demodOps;  // null: no demodulator (board 0) or none known
    uint8_t demodAddress;
    uint16_t pathOffset;
    uint32_t quartz;  // Hz
    MasterClockPlan masterClock;
    // Tuning range (kHz) and the tuner-bandwidth slider's highest step.
    uint32_t tunerFreqMin, tunerFreqMax;
    int tunerBandwidthMax;

    const TunerOps* tuner;  // null: none
    uint8_t tuners[2];      // tuner addresses (0: none)
    uint32_t tunerReferenceKhz;
    TunerProbe tunerProbe;
    // LNA sockets probed (boards 5 and 6); the board type the first LNA found makes of this one.
    bool lnaSockets;
    uint8_t boardWithLnas;
    bool lnasFitted;
    // NimNameTxt once the LNA probe told the board (nullptr: not shown), basic and Pro bridge.
    const char* lnaNimName;
    const char* lnaNimNamePro;
    // The RF socket choice (FplugChoiceRg) is offered.
    bool socketChoice;
    // The board needs a "plus", named or Pro bridge.
    bool needsModelFlag;
    // 1255 MHz and 10 MHz go into the demodulator's own tuner control at start (the boards
    // below 5, the STV0903 and STV0913 ones).
    bool demodTunerControl;

    // Texts. A null memo line: the board shows nothing (it never comes out of the detection).
    const char* memoLine;
    const char* nimName;  // nullptr: NimNameTxt unchanged
    ModelTexts basic;
    ModelTexts pro;             // Pro bridge (modelName null: as basic)
    const char* pro2ModelName;  // Pro2 bridge (null: as pro)
    ModelTexts express;         // Express bridge (modelName null: as basic)
    // The LNB voltage group follows the Pro flag; an Express bridge also loses the 22 kHz group.
    bool lnbGroupsByBridge;
    // Reception reports: a card of the first generation, "VarkendalerV1-9" whatever the bridge
    // (else the bridge names it), and whether they carry the baseband gain's text (else "0").
    bool firstGenerationCard;
    bool reportsBasebandGain;

    // Front-end controls (none where `frontEnd` is false): the gain slider's range and
    // position, the push-pull box, AGC1RefBar and CBoxOscilloScale.
    bool frontEnd;
    int gainMin, gainMax, gainPosition;
    const char* pushPullCaption;  // nullptr: left as it is
    bool pushPullChecked;
    int agc1RefPosition;
    bool oscilloScaleChecked;

    // The automatic baseband gain steps the gain slider within gainMin..gainMax.
    bool autoBasebandGain;
    // RF level: the AGC1 table (empty: none) and the dB taken off minus its level to give dBm.
    std::span<const RfLevelEntry> rfLevels;
    int rfLevelConstant;

    // Register dump of the tuner(s).
    const char* tunerDumpFile;
    // The demodulator's register map, which its dump walks (none on boards 4 and 7).
    std::span<const RegisterContent> registerMap;
};

// The row of a board type; types above 7 get a row with no chips and no texts.
const BoardFacts& boardFacts(uint8_t board);
// The first board whose demodulator sits at `address` (its quartz, limits and path offset
// are those of every board there); null where none does.
const BoardFacts* firstBoardAt(uint8_t address);

constexpr uint8_t BoardTypeCount = 8;

}  // namespace hw
