#pragma once
// The signal side of an emulated demodulator: which carrier each demodulator path finds, when
// it locks, and what its status and measurement registers then show.
//
// A search runs while DMDISTATE holds a start value (0x15, 0x05, 0x18, 0x0A, 0x0B). It finds a
// carrier of its input socket when the tuner's band holds the carrier, DMDCFGMD enables the
// carrier's standard, the symbol rate lies within SFRLOW..SFRUP and below the master clock over
// 2^TUN_RNG (DMDCFGMD bits 0-1), the derotator value it needs lies within CFRLOW..CFRUP when
// CARCFG bit 7 is clear, and (DVB-S) PRVIT enables its code rate. Of several, the one nearest
// the derotator's start (CFRINIT) wins. The lock comes a search time after the later of the
// launch and the carrier being on air above its C/N threshold; a carrier that goes off air or
// fades below the threshold loses the lock, and the demodulator finds it again a search time
// after it returns. The DVB-S2 frame decoder delivers packets while the MODCOD list lets the
// carrier's MODCOD and frame type through, the LDPC clock runs (STOPCLK2) and neither TSTRES0
// bit 7 nor PDELCTRL1 bit 0 holds it in reset; the TS output runs while TSCFGH bit 0 is clear.
//
// The AGC1 integrator reads the power of the carriers in the tuner's band (the AGC2 integrator
// the rest below the AGC1 table's last row), and the noise registers the locked carrier's C/N,
// both as the receiver's tables for the board and chip turn them back into dBm and dB (to their
// table steps). A path without a lock hears noise alone: the noise registers read a C/N of 0 dB
// and the AGC2 the noise floor (NoiseFloorDbm) at the rate searched. While a carrier is locked the symbol registers (ISYMB, QSYMB) give its
// constellation with noise of its C/N, one symbol per ISYMB read (noise about the centre
// without one); the error registers (VERROR,
// ERRCNT1x and ERRCNT2x since ERRCTRL1 was written, LDPCERR since it was cleared, at most a
// second's worth) follow its margin over the C/N its code rate needs; the I/Q power, the
// equaliser taps and the noise trace registers read as a locked demodulator shows them.
//
// Search time (modelled): 20 ms plus 150,000 symbols (DVB-S) or 200,000 symbols (DVB-S2) at
// the carrier's rate, half again when both standards are enabled, half for a warm start, plus
// 10 ms per MHz between the derotator's start and the carrier.

#include "emulator/carrier.h"
#include "emulator/demodulator_model.h"
#include "emulator/measurement_model.h"
#include "emulator/tuner_models.h"

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace emu {

// A demodulator without a carrier hears the noise floor of its input: the C/N it estimates
// and the level of that noise.
constexpr int NoiseOnlyCnX10 = 0;
constexpr double NoiseFloorDbm = -95;

class SignalModel {
public:
    SignalModel(DemodChip chip, int boardType, uint32_t quartzHz, std::vector<Carrier> carriers,
                std::vector<ScheduleEntry> schedule, uint64_t originUs);

    // The demodulator whose registers this model reads, and the tuner (and tuner unit) that
    // feeds path 1 (index 0) and path 2 (index 1). A path fed by two tuners hears the one
    // whose band was set last.
    void attach(const RegisterDevice16* demod) { demod_ = demod; }
    void connect(int path, const TunerModel* tuner, int unit = 0);

    // From the demodulator and the tuners. Without carriers the registers read as stored, but
    // for the C/N and AGC2 registers, which read as noise alone.
    void written(uint16_t reg, uint8_t value, uint64_t nowUs);
    std::optional<uint8_t> read(uint16_t reg, uint64_t nowUs) const;
    void tunerChanged(uint64_t nowUs);
    void registersReset(uint64_t nowUs);

    // What a path is doing, for tests and the box's printed state.
    struct PathView {
        bool connected = false;
        TunedBand band;
        bool searching = false;  // a search runs (or holds its lock)
        int carrier = -1;        // the carrier it finds, -1: none
        bool locked = false;     // definitive lock
        bool decoding = false;   // packets leave the frame decoder and the TS output
        uint64_t lockAtUs = 0;   // when the current or coming lock is (0: none coming)
    };
    PathView path(int path, uint64_t nowUs) const;
    uint32_t masterClockHz() const;
    // The DiSEqC transmitter of a path: continuous tone or not, and its frequency.
    struct Tone {
        bool on = false;
        double hz = 0;
    };
    Tone tone(int path) const;
    int pathCount() const { return chip_ == DemodChip::Stv0910 ? 2 : 1; }

    const std::vector<Carrier>& carriers() const { return carriers_; }
    // A change of carrier `carrier` (from 0) `afterUs` after `nowUs`, as a `schedule` line for
    // that time makes it: for a test that chooses the moment. What came before stays as it was.
    void schedule(uint64_t nowUs, uint64_t afterUs, size_t carrier, ScheduleEntry::Kind kind, double cnDb = 0);
    // Microseconds of [fromUs, toUs) in which the carrier's packets leave the TS output that
    // channel B carries (path 2, or path 1 while TSGENERAL crosses the outputs; the one path of
    // the STV0903 and STV0913).
    uint64_t streamingMicroseconds(size_t carrier, uint64_t fromUs, uint64_t toUs) const;

private:
    struct Acquisition {
        uint64_t fromUs = 0;
        bool searching = false;
        int carrier = -1;
        uint64_t searchStartUs = 0;
        uint64_t searchUs = 0;
        bool decoding = false;
        bool toChannelB = false;
        bool operator==(const Acquisition& o) const {
            return searching == o.searching && carrier == o.carrier && searchStartUs == o.searchStartUs &&
                   searchUs == o.searchUs && decoding == o.decoding && toChannelB == o.toChannelB;
        }
    };
    enum class Phase { None, TimingLocking, CarrierLocked, Locked };
    struct Feed {
        const TunerModel* tuner = nullptr;
        int unit = 0;
        TunedBand band;  // as last seen
    };
    struct Path {
        std::vector<Feed> feeds;
        int heard = -1;  // the feed heard now (-1: none)
        TunedBand lastBand;
        uint64_t searchStartUs = 0;
        std::vector<Acquisition> history;  // in time order; the last holds now
    };

    uint8_t reg(int path, uint16_t path1Address) const;
    uint16_t address(int path, uint16_t path1Address) const;
    int pathOf(uint16_t reg) const;
    void resolve(int path, uint64_t nowUs);
    int findCarrier(int path, uint64_t& searchUs) const;
    bool decodes(int path, const Carrier& c) const;
    // The schedule, in time order, and per carrier the [from, until) spans in which it is on
    // air above its C/N threshold: replaced whole by a change (plan() gives the one in force).
    struct Plan {
        std::vector<ScheduleEntry> schedule;
        std::vector<std::vector<std::pair<uint64_t, uint64_t>>> good;
    };
    std::shared_ptr<const Plan> makePlan(std::vector<ScheduleEntry> schedule) const;
    std::shared_ptr<const Plan> plan() const;

    Phase phase(const Plan& plan, const Acquisition& a, uint64_t atUs) const;
    // The carrier's derotator and symbol-rate values as this path's registers hold them.
    int64_t derotatorOffsetHz(int path, const Carrier& c) const;
    std::optional<uint8_t> statusRegister(int path, uint16_t path1Address, uint64_t nowUs) const;
    std::optional<uint8_t> measurementRegister(int path, uint16_t path1Address, const Carrier* locked,
                                               uint64_t nowUs) const;
    // The registers of a locked carrier's quality: symbols, errors, powers, taps, AGC2.
    std::optional<uint8_t> qualityRegister(int path, uint16_t path1Address, const Carrier& c, double cnDb,
                                           uint64_t nowUs) const;
    // The C/N registers of both standards at `cnX10` (0.1 dB); the DVB-S2 one reads `s2Factor`
    // times high, as the STV0903 and STV0913 do at AGC2 reference 87.
    std::optional<uint8_t> noiseRegister(int path, uint16_t path1Address, int cnX10, double s2Factor) const;
    // What a path without a carrier reads: the C/N registers noise alone, the AGC2 the noise floor.
    std::optional<uint8_t> noiseOnlyRegister(int path, uint16_t path1Address) const;
    // AGC2I1/AGC2I0 at a signal's rate and level.
    std::optional<uint8_t> agc2Register(int path, uint16_t path1Address, uint64_t symbolRate, double levelDbm) const;
    // ISYMB or QSYMB of the path's last symbol, at the scale of its AGC2 reference.
    uint8_t symbolRegister(int path, uint16_t at) const;
    // LDPCERR1/LDPCERR0 (registers of the whole chip) of the path whose DVB-S2 carrier is locked.
    std::optional<uint8_t> ldpcErrorRegister(uint16_t reg, uint64_t nowUs) const;
    // Bits decoded with errors since `sinceUs` (at most a second back), at the carrier's margin.
    uint64_t errorBits(const Carrier& c, double cnDb, uint64_t sinceUs, uint64_t nowUs) const;

    DemodChip chip_;
    int board_;
    uint32_t quartzHz_;
    std::vector<Carrier> carriers_;
    uint64_t originUs_;
    mutable std::mutex planMutex_;
    std::shared_ptr<const Plan> plan_;  // guarded by planMutex_
    const RegisterDevice16* demod_ = nullptr;
    std::array<Path, 2> paths_;
    mutable std::mutex mutex_;  // the histories, read by channel B's thread
    // When the error counters (ERRCTRL1 per path) and the LDPC counter were last cleared.
    std::array<uint64_t, 2> errorResetUs_{};
    uint64_t ldpcResetUs_ = 0;
    // Symbols read per path, and the last one (QSYMB gives its Q).
    mutable std::array<uint64_t, 2> symbolCount_{};
    mutable std::array<IqPoint, 2> lastSymbol_{};
};

}  // namespace emu
