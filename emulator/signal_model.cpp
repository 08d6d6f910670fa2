/*
 * Computes the demodulator's status and measurement registers from described carriers, a schedule
 * of on, off and C/N changes, the band each tuner feeding a path has tuned, and the registers the
 * host wrote. Writes, tuner changes and resets call resolve, which appends an Acquisition to the
 * path's history when it differs from the last. Reads derive a lock phase from how long the search
 * has run inside a span where the carrier is on and above its needed C/N. Those spans live in an
 * immutable Plan replaced wholesale under planMutex_; histories and symbol streams sit under
 * mutex_.
 */
#include "emulator/signal_model.h"

#include "hardware/measurement_tables.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace emu {

namespace r = hw::stv0903;  // path-1 addresses, the same on the three chips

namespace {

// address subtracts this for path index 1 and read adds it back, so path-1 names serve both paths:
// path-1 0xF400 is 0xF200 on path 2.
constexpr uint16_t PathOffset = 0x200;  // path 2 lies this far below path 1
// The open end of a span that never closes and of the newest history segment.
constexpr uint64_t Forever = std::numeric_limits<uint64_t>::max();

// Only the low five bits count; these five values start a search, any other leaves the path not
// searching.
bool isLaunch(uint8_t mode) {
    switch (mode & 0x1F) {
    case 0x15: case 0x05: case 0x18: case 0x0A: case 0x0B: return true;
    default: return false;
    }
}
// Three of the launch values whose search time findCarrier halves.
bool isWarm(uint8_t mode) {
    const uint8_t m = mode & 0x1F;
    return m == 0x18 || m == 0x0A || m == 0x0B;
}

// The chip families' DiSEqC transmitter registers (tone mode, tone divider), by path.
struct ToneRegisters {
    uint16_t mode, divider;
};
// Only the STV0910 has a second path's tone registers; a zero mode address makes tone return an
// empty Tone.
std::array<ToneRegisters, 2> toneRegisters(DemodChip chip) {
    switch (chip) {
    case DemodChip::Stv0903: return {{{hw::stv0903::DISTXCTL, hw::stv0903::F22TX}, {0, 0}}};
    case DemodChip::Stv0913: return {{{hw::stv0913::DISTXCFG, hw::stv0913::DISTXF22}, {0, 0}}};
    case DemodChip::Stv0910:
        return {{{hw::stv0910::P1_DISTXCFG, hw::stv0910::P1_DISTXF22}, {hw::stv0910::P2_DISTXCFG, hw::stv0910::P2_DISTXF22}}};
    }
    return {};
}

// STOPCLK2 bits that let the DVB-S2 frame decoder's clocks run.
uint8_t ldpcClockBits(DemodChip chip) { return chip == DemodChip::Stv0910 ? 0x0D : 0x04; }

// Two bytes as one signed value: 0xFF, 0x38 gives -200.
int16_t signed16(uint8_t high, uint8_t low) { return static_cast<int16_t>((high << 8) | low); }

// The smallest noise value whose C/N, as `cnOf` reads it, is at most `cnX10` (the C/N falls
// as the noise value rises).
template <typename CnOf>
uint16_t noiseAtOrBelow(CnOf cnOf, int cnX10) {
    // Binary search over 0..0xFFFF that needs the C/N to fall as the value rises; a value that
    // reads no C/N counts as too high, and if none is low enough the result is 0xFFFF.
    uint32_t lo = 0, hi = 0xFFFF;
    while (lo < hi) {
        const uint32_t mid = (lo + hi) / 2;
        const std::optional<int> cn = cnOf(static_cast<uint16_t>(mid));
        if (cn && *cn <= cnX10)
            hi = mid;
        else
            lo = mid + 1;
    }
    return static_cast<uint16_t>(lo);
}

// The noise value whose C/N, as `cnOf` reads it, lies nearest `cnX10` (the lower on a tie).
template <typename CnOf>
uint16_t noiseFor(CnOf cnOf, int cnX10) {
    const uint16_t below = noiseAtOrBelow(cnOf, cnX10);
    if (below == 0)
        return below;
    const std::optional<int> low = cnOf(below);
    const std::optional<int> high = cnOf(static_cast<uint16_t>(below - 1));
    // The value just below reads a C/N above the target; it wins only when strictly closer: for a
    // target of 100, 101 beats 98, but 101 against 99 keeps the lower.
    if (low && high && *high - cnX10 < cnX10 - *low)
        return static_cast<uint16_t>(below - 1);
    return below;
}

// The table level (0.1 dB) the receiver turns into `dbm` on a board type.
int tableLevelFor(int board, double dbm) {
    // Level in 0.1 dB = round(-(dBm + the board's constant) * 10), the reverse of what the
    // receiver computes.
    return static_cast<int>(std::lround(-(dbm + hw::rfLevelConstant(static_cast<uint8_t>(board))) * 10));
}

// The AGC1 value of the table row whose level lies nearest the input power.
uint16_t agc1For(int board, double dbm) {
    const int wanted = tableLevelFor(board, dbm);
    uint16_t best = 0;
    int bestError = std::numeric_limits<int>::max();
    // Each row is tried through rfLevelFromAgc1; rows that give no level are skipped, the first of
    // equally near rows is kept, and 0 comes back when none gives a level.
    for (const hw::RfLevelEntry& row : hw::rfLevelTable(static_cast<uint8_t>(board))) {
        const std::optional<int> level = hw::rfLevelFromAgc1(static_cast<uint8_t>(board), row.agc1);
        if (level && std::abs(*level - wanted) < bestError) {
            bestError = std::abs(*level - wanted);
            best = row.agc1;
        }
    }
    return best;
}

}  // namespace

SignalModel::SignalModel(DemodChip chip, int boardType, uint32_t quartzHz, std::vector<Carrier> carriers,
                         std::vector<ScheduleEntry> schedule, uint64_t originUs)
    : chip_(chip),
      board_(boardType),
      quartzHz_(quartzHz),
      carriers_(std::move(carriers)),
      originUs_(originUs),
      plan_(makePlan(std::move(schedule))) {
    // Each history starts with a default Acquisition, so history.back() always has an element to
    // read.
    for (Path& p : paths_)
        p.history.push_back(Acquisition{});
}

// For each carrier, the spans in absolute microseconds during which it is on and its C/N meets
// requiredCnDb. It starts on at its described C/N from time 0, and the entries must be in time
// order. A good carrier switched off at 5 s and on at 8 s, with origin O, gives [0, O + 5e6) and
// [O + 8e6, Forever).
std::shared_ptr<const SignalModel::Plan> SignalModel::makePlan(std::vector<ScheduleEntry> schedule) const {
    auto plan = std::make_shared<Plan>();
    for (size_t i = 0; i < carriers_.size(); ++i) {
        const Carrier& c = carriers_[i];
        std::vector<std::pair<uint64_t, uint64_t>> spans;
        bool on = true;
        double cn = c.cnDb;
        uint64_t since = 0;
        bool good = cn >= requiredCnDb(c);
        for (const ScheduleEntry& e : schedule) {
            if (e.carrier != i)
                continue;
            if (e.kind == ScheduleEntry::Kind::Off)
                on = false;
            else if (e.kind == ScheduleEntry::Kind::On)
                on = true;
            else
                cn = e.cnDb;
            const bool now = on && cn >= requiredCnDb(c);
            const uint64_t at = originUs_ + e.atUs;
            if (now && !good)
                since = at;
            // The check on `since` drops an empty span when a carrier comes back and goes again at
            // the same instant.
            if (!now && good && at > since)
                spans.emplace_back(since, at);
            good = now;
        }
        // Still good after the last entry: the span stays open.
        if (good)
            spans.emplace_back(since, Forever);
        plan->good.push_back(std::move(spans));
    }
    plan->schedule = std::move(schedule);
    return plan;
}

// The copy is taken under the lock, so a caller keeps one whole plan even if schedule replaces
// plan_ meanwhile.
std::shared_ptr<const SignalModel::Plan> SignalModel::plan() const {
    std::lock_guard lock(planMutex_);
    return plan_;
}

// The time is stored relative to the origin (0 when nowUs comes before it) plus afterUs. The whole
// plan is rebuilt from a copy of the entries, and readers still holding the old plan keep it
// alive.
void SignalModel::schedule(uint64_t nowUs, uint64_t afterUs, size_t carrier, ScheduleEntry::Kind kind, double cnDb) {
    std::lock_guard lock(planMutex_);
    std::vector<ScheduleEntry> entries = plan_->schedule;
    ScheduleEntry entry;
    entry.atUs = nowUs - std::min(nowUs, originUs_) + afterUs;
    entry.carrier = carrier;
    entry.kind = kind;
    entry.cnDb = cnDb;
    // After the entries of the same time, as lines given later.
    const auto at = std::upper_bound(entries.begin(), entries.end(), entry.atUs,
                                     [](uint64_t t, const ScheduleEntry& e) { return t < e.atUs; });
    entries.insert(at, entry);
    plan_ = makePlan(std::move(entries));
}

// The first feed connected becomes the heard one and sets lastBand; later feeds are heard only
// once tunerChanged sees their band change.
void SignalModel::connect(int path, const TunerModel* tuner, int unit) {
    Path& p = paths_[path];
    p.feeds.push_back({tuner, unit, tuner->band(unit)});
    if (p.heard < 0) {
        p.heard = 0;
        p.lastBand = p.feeds.back().band;
    }
}

uint16_t SignalModel::address(int path, uint16_t path1Address) const {
    return static_cast<uint16_t>(path1Address - (path == 1 ? PathOffset : 0));
}

uint8_t SignalModel::reg(int path, uint16_t path1Address) const { return demod_->reg(address(path, path1Address)); }

// Registers 0xF400..0xF5FF are path index 0 and 0xF200..0xF3FF path index 1 on the STV0910 alone;
// -1 makes written resolve every path.
int SignalModel::pathOf(uint16_t reg) const {
    if (reg >= 0xF400 && reg < 0xF600)
        return 0;
    if (chip_ == DemodChip::Stv0910 && reg >= 0xF200 && reg < 0xF400)
        return 1;
    return -1;  // a register of the whole chip
}

uint32_t SignalModel::masterClockHz() const {
    if (!demod_)
        return 0;
    if (chip_ == DemodChip::Stv0903) {
        // STV0903: (NCOARSE + 1) * quartz / 4 or / 6 by SYNTCTRL bit 5; the others quartz *
        // NCOARSE1 / 4, so 30 MHz with NCOARSE1 18 gives 135 MHz. The 64-bit product keeps quartz
        // times the register from overflowing.
        const uint32_t divider = (demod_->reg(hw::stv0903::SYNTCTRL) & 0x20) ? 4 : 6;
        return static_cast<uint32_t>(uint64_t(demod_->reg(hw::stv0903::NCOARSE) + 1) * quartzHz_ / divider);
    }
    return static_cast<uint32_t>(uint64_t(quartzHz_) * demod_->reg(hw::stv0913::NCOARSE1) / 4);
}

SignalModel::Tone SignalModel::tone(int path) const {
    const ToneRegisters t = toneRegisters(chip_)[path];
    if (!demod_ || t.mode == 0)
        return {};
    const uint8_t divider = demod_->reg(t.divider);
    const double hz = divider ? masterClockHz() / (32.0 * divider) : 0;
    // The tone is on when the mode's low three bits are 0 and the divider is set: 135 MHz with
    // divider 190 gives 135e6 / 6080, about 22.2 kHz.
    return {(demod_->reg(t.mode) & 0x07) == 0 && divider != 0, hz};
}

// ------------------------------------------------------------------ the search

int64_t SignalModel::derotatorOffsetHz(int path, const Carrier& c) const {
    // The carrier's offset from the heard band's centre in Hz, negated when the band is spectrally
    // inverted.
    const TunedBand& band = paths_[path].lastBand;
    const int64_t rfHz = (c.frequencyKHz - band.centreKHz) * 1000;
    return band.inverted ? -rfHz : rfHz;
}

// Returns the index of the carrier the search finds, or -1, and sets searchUs only when one is
// found. Carriers must share the band's socket, have their standard and DVB-S rate enabled, have a
// symbol rate in the SFR window, fit inside the band and, unless CARCFG bit 7 is set, put the
// derotator inside the CFR window; the one nearest CFRINIT wins, the earlier on a tie.
int SignalModel::findCarrier(int path, uint64_t& searchUs) const {
    const TunedBand& band = paths_[path].lastBand;
    const uint32_t mclk = masterClockHz();
    const uint8_t mode = reg(path, r::DMDISTATE);
    if (mclk == 0 || !isLaunch(mode))
        return -1;
    const uint8_t cfgmd = reg(path, r::DMDCFGMD);
    bool dvbs = (cfgmd & 0x40) != 0;
    bool dvbs2 = (cfgmd & 0x80) != 0;
    if ((mode & 0x1F) == 0x0A)
        dvbs2 = false;
    if ((mode & 0x1F) == 0x0B)
        dvbs = false;
    // Zero in the low two bits counts as 1; the cap mclk >> range is 67.5 MS/s at 135 MHz with
    // range 1.
    const int range = std::max(1, cfgmd & 0x03);
    const double srUnit = mclk / 65536.0;  // S/s of one step of the symbol-rate registers
    // Fifteen bits in steps of mclk / 65536: 0x1000 at 135 MHz is about 8.44 MS/s.
    const double srLow = ((reg(path, r::SFRLOW1) & 0x7F) << 8 | reg(path, r::SFRLOW0)) * srUnit;
    const double srHigh = ((reg(path, r::SFRUP1) & 0x7F) << 8 | reg(path, r::SFRUP0)) * srUnit;
    const bool window = (reg(path, r::CARCFG) & 0x80) == 0;
    const int cfrLow = signed16(reg(path, r::CFRLOW1), reg(path, r::CFRLOW0));
    const int cfrHigh = signed16(reg(path, r::CFRUP1), reg(path, r::CFRUP0));
    const int cfrStart = signed16(reg(path, r::CFRINIT1), reg(path, r::CFRINIT0));
    const uint8_t prvit = reg(path, r::PRVIT);

    int best = -1;
    int64_t bestDistance = 0;
    for (size_t i = 0; i < carriers_.size(); ++i) {
        const Carrier& c = carriers_[i];
        if (c.socket != band.socket || !(c.standard == Standard::DvbS ? dvbs : dvbs2))
            continue;
        if (c.standard == Standard::DvbS && !(prvit & (1u << c.dvbsRate)))
            continue;
        if (c.symbolRate < srLow || c.symbolRate > srHigh || c.symbolRate > (mclk >> range))
            continue;
        const int64_t offsetKHz = c.frequencyKHz - band.centreKHz;
        // Twice the offset plus the symbol rate must fit the bandwidth: a 10 MHz offset at 27.5
        // MS/s needs 47.5 MHz, so a 36 MHz band rejects it.
        if (std::abs(offsetKHz) * 2000 + int64_t(c.symbolRate) > band.bandwidthKHz * 1000)
            continue;  // the band does not hold the carrier
        // The derotator sits at minus the baseband offset, in steps of mclk / 2^16.
        const int64_t cfr = std::llround(-double(derotatorOffsetHz(path, c)) * 65536 / mclk);
        if (window && (cfr < cfrLow || cfr > cfrHigh))
            continue;
        // Distance in derotator steps from where the search starts.
        const int64_t distance = std::abs(cfr - cfrStart);
        if (best < 0 || distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
        }
    }
    if (best >= 0) {
        const Carrier& c = carriers_[best];
        const double symbols = c.standard == Standard::DvbS ? 150000 : 200000;
        // A DVB-S2 carrier at 27.5 MS/s takes 20000 + 200000 * 1e6 / 27.5e6, about 27273 us,
        // before the factors for both standards and warm starts and the per-kHz distance.
        double us = 20000 + symbols * 1e6 / c.symbolRate;
        if (dvbs && dvbs2)
            us *= 1.5;
        if (isWarm(mode))
            us /= 2;
        us += 10.0 * bestDistance * srUnit / 1000;  // 10 us per kHz
        searchUs = static_cast<uint64_t>(us);
    }
    return best;
}

// DVB-S always decodes; DVB-S2 needs the frame decoder's clocks on, TSTRES0 bit 7 and PDELCTRL1
// bit 0 clear, and its MODCOD not filtered out.
bool SignalModel::decodes(int path, const Carrier& c) const {
    if (c.standard == Standard::DvbS)
        return true;
    const uint8_t ldpc = ldpcClockBits(chip_);
    if ((demod_->reg(r::STOPCLK2) & ldpc) != ldpc || (demod_->reg(r::TSTRES0) & 0x80) || (reg(path, r::PDELCTRL1) & 0x01))
        return false;
    // MODCODLST1..F hold two MODCODs each, high nibble the odd one, from 29/28 down to 1/0;
    // a set bit (by frame type) keeps that MODCOD out.
    const uint8_t list = reg(path, static_cast<uint16_t>(r::MODCODLST0 + (31 - c.modcod) / 2));
    // MODCOD 17 reads MODCODLST0 + 7 and, being odd, its high nibble; the frame type picks the
    // bit.
    const uint8_t nibble = (c.modcod & 1) ? (list >> 4) : (list & 0x0F);
    return (nibble & (1u << frameType(c))) == 0;
}

void SignalModel::resolve(int path, uint64_t nowUs) {
    Path& p = paths_[path];
    // A path with no feed or a chip without registers records nothing.
    if (p.heard < 0 || !demod_)
        return;
    Acquisition a;
    a.fromUs = nowUs;
    a.searching = isLaunch(reg(path, r::DMDISTATE));
    a.searchStartUs = p.searchStartUs;
    a.carrier = findCarrier(path, a.searchUs);
    a.decoding = a.carrier >= 0 && decodes(path, carriers_[a.carrier]) && (reg(path, r::TSCFGH) & 0x01) == 0;
    // On the STV0910 with TSGENERAL bit 1 clear, path index 1 feeds the stream to channel B;
    // otherwise path index 0 does.
    const int output = (chip_ == DemodChip::Stv0910 && (demod_->reg(r::TSGENERAL) & 0x02) == 0) ? 1 : 0;
    a.toChannelB = path == output;
    std::lock_guard lock(mutex_);
    // An unchanged state adds nothing, so repeated writes keep the segment's fromUs; only the
    // history change itself is taken under the lock.
    if (a == p.history.back())
        return;
    p.history.push_back(a);
    // Channel B asks about the recent past only.
    if (p.history.size() > 4096)
        p.history.erase(p.history.begin(), p.history.begin() + 2048);
}

void SignalModel::written(uint16_t reg, uint8_t value, uint64_t nowUs) {
    // Writing either LDPC error byte restarts the LDPC error count.
    if (reg == r::LDPCERR0 || reg == r::LDPCERR1)
        ldpcResetUs_ = nowUs;
    const int path = pathOf(reg);
    // Writing a path's ERRCTRL1 restarts that path's error counters.
    for (int i = 0; i < pathCount(); ++i)
        if (path == i && reg == address(i, r::ERRCTRL1))
            errorResetUs_[i] = nowUs;
    for (int i = 0; i < pathCount(); ++i) {
        if (path >= 0 && path != i)
            continue;
        // A launch value written to DMDISTATE restarts the search clock before resolve picks the
        // carrier.
        if (reg == address(i, r::DMDISTATE) && isLaunch(value))
            paths_[i].searchStartUs = nowUs;
        resolve(i, nowUs);
    }
}

void SignalModel::tunerChanged(uint64_t nowUs) {
    for (int i = 0; i < pathCount(); ++i) {
        Path& p = paths_[i];
        const auto same = [](const TunedBand& a, const TunedBand& b) {
            return a.centreKHz == b.centreKHz && a.bandwidthKHz == b.bandwidthKHz && a.socket == b.socket;
        };
        // Every feed's band is refreshed; when several changed, the one with the highest index
        // becomes the heard one.
        for (size_t f = 0; f < p.feeds.size(); ++f) {
            const TunedBand band = p.feeds[f].tuner->band(p.feeds[f].unit);
            if (same(band, p.feeds[f].band))
                continue;
            p.feeds[f].band = band;
            p.heard = static_cast<int>(f);  // the tuner set last is heard
        }
        // The inverted flag takes no part in the comparison, so flipping only it neither restarts
        // the search nor updates lastBand.
        if (p.heard < 0 || same(p.feeds[size_t(p.heard)].band, p.lastBand))
            continue;
        p.lastBand = p.feeds[size_t(p.heard)].band;
        p.searchStartUs = nowUs;  // a jump of the input: the demodulator searches afresh
        resolve(i, nowUs);
    }
}

// Re-evaluates every path without restarting its search clock.
void SignalModel::registersReset(uint64_t nowUs) {
    for (int i = 0; i < pathCount(); ++i)
        resolve(i, nowUs);
}

// ------------------------------------------------------------------ the lock over time

SignalModel::Phase SignalModel::phase(const Plan& plan, const Acquisition& a, uint64_t atUs) const {
    // The clock runs from the later of the span's start and the search start; reaching 50, 80 and
    // 100 % of searchUs gives the three phases. With searchUs 27273, 14000 us is timing locking
    // and 22000 us carrier locked. A moment outside every good span is None.
    if (!a.searching || a.carrier < 0)
        return Phase::None;
    for (const auto& [from, until] : plan.good[a.carrier]) {
        if (atUs < from || atUs >= until)
            continue;
        const uint64_t start = std::max(from, a.searchStartUs);
        const uint64_t elapsed = atUs - start;
        if (elapsed >= a.searchUs)
            return Phase::Locked;
        if (elapsed * 10 >= a.searchUs * 8)
            return Phase::CarrierLocked;
        if (elapsed * 10 >= a.searchUs * 5)
            return Phase::TimingLocking;
        return Phase::None;
    }
    return Phase::None;
}

// Sums the time inside [fromUs, toUs) when this carrier was decoded and sent to channel B: each
// history segment that did so is cut to the window and to each good span from its lock moment on.
// Histories trimmed by resolve no longer count.
uint64_t SignalModel::streamingMicroseconds(size_t carrier, uint64_t fromUs, uint64_t toUs) const {
    // The plan is fetched before mutex_ is taken, so the two locks are never held together here.
    const std::shared_ptr<const Plan> plan = this->plan();
    std::lock_guard lock(mutex_);
    uint64_t total = 0;
    for (int i = 0; i < pathCount(); ++i) {
        const auto& history = paths_[i].history;
        for (size_t k = 0; k < history.size(); ++k) {
            const Acquisition& a = history[k];
            const uint64_t segmentEnd = k + 1 < history.size() ? history[k + 1].fromUs : Forever;
            if (!a.searching || !a.decoding || !a.toChannelB || a.carrier != static_cast<int>(carrier))
                continue;
            const uint64_t lo = std::max(fromUs, a.fromUs);
            const uint64_t hi = std::min(toUs, segmentEnd);
            if (lo >= hi)
                continue;
            for (const auto& [from, until] : plan->good[carrier]) {
                const uint64_t lockAt = std::max(from, a.searchStartUs) + a.searchUs;
                const uint64_t b = std::max(lo, lockAt);
                const uint64_t e = std::min(hi, until);
                if (b < e)
                    total += e - b;
            }
        }
    }
    return total;
}

SignalModel::PathView SignalModel::path(int path, uint64_t nowUs) const {
    PathView v;
    const Path& p = paths_[path];
    if (p.heard < 0)
        return v;
    const std::shared_ptr<const Plan> plan = this->plan();
    std::lock_guard lock(mutex_);
    const Acquisition& a = p.history.back();
    v.connected = true;
    v.band = p.lastBand;
    v.searching = a.searching;
    v.carrier = a.carrier;
    v.locked = phase(*plan, a, nowUs) == Phase::Locked;
    v.decoding = v.locked && a.decoding;
    if (a.searching && a.carrier >= 0) {
        for (const auto& [from, until] : plan->good[a.carrier]) {
            // The first good span whose lock moment falls before its end and which has not ended
            // by nowUs; lockAtUs may lie in the past or the future.
            const uint64_t lockAt = std::max(from, a.searchStartUs) + a.searchUs;
            if (lockAt < until && until > nowUs) {
                v.lockAtUs = lockAt;
                break;
            }
        }
    }
    return v;
}

// ------------------------------------------------------------------ registers

std::optional<uint8_t> SignalModel::read(uint16_t reg, uint64_t nowUs) const {
    const int path = pathOf(reg);
    // The LDPC counters belong to the whole chip and are answered before any path check.
    if (!carriers_.empty() && demod_ && (reg == r::LDPCERR1 || reg == r::LDPCERR0))
        return ldpcErrorRegister(reg, nowUs);
    if (path < 0 || paths_[path].heard < 0 || !demod_)
        return std::nullopt;
    // A path-2 address is moved up to its path-1 name, so the switches below name path-1 registers
    // only.
    const uint16_t at = static_cast<uint16_t>(reg + (path == 1 ? PathOffset : 0));
    if (carriers_.empty())  // no carriers described: noise, the other registers read as stored
        return noiseOnlyRegister(path, at);
    return statusRegister(path, at, nowUs);
}

std::optional<uint8_t> SignalModel::statusRegister(int path, uint16_t at, uint64_t nowUs) const {
    // The last acquisition is copied under the lock and all else is worked out without it.
    Acquisition a;
    {
        std::lock_guard lock(mutex_);
        a = paths_[path].history.back();
    }
    const Phase ph = phase(*plan(), a, nowUs);
    const bool locked = ph == Phase::Locked;
    const bool carrierLocked = ph >= Phase::CarrierLocked;
    const Carrier* c = a.carrier >= 0 ? &carriers_[a.carrier] : nullptr;
    const bool s2 = c && c->standard == Standard::DvbS2;
    const bool decoding = locked && a.decoding;
    const uint32_t mclk = masterClockHz();

    switch (at) {
    case r::DMDSTATE: {
        uint8_t header = 0;  // 1 DVB-S2 header found, 2 DVB-S2, 3 DVB-S
        if (carrierLocked && s2)
            header = locked ? 2 : 1;
        else if (locked)
            header = 3;
        // DMDISTATE's low five bits are kept: a locked DVB-S2 carrier gives 0x40 with them.
        return static_cast<uint8_t>((header << 5) | (reg(path, r::DMDISTATE) & 0x1F));
    }
    case r::DSTATUS:
        switch (ph) {
        case Phase::None: return 0x00;
        case Phase::TimingLocking: return 0x20;
        case Phase::CarrierLocked: return 0xE0;
        case Phase::Locked: return 0xE8;
        }
        return 0x00;
    case r::VSTATUSVIT: return locked && !s2 ? 0x18 : 0x00;
    case r::VITCURPUN:
        if (locked && !s2)
            return static_cast<uint8_t>((reg(path, r::VITCURPUN) & 0xE0) | DvbsRates[c->dvbsRate].puncture);
        return std::nullopt;
    case r::PDELSTATUS1: return decoding && s2 ? 0x03 : 0x00;
    case r::PDELSTATUS2:
        // The MODCOD above the two frame-type bits: MODCOD 12 with frame type 2 gives 0x32.
        return decoding && s2 ? static_cast<uint8_t>((c->modcod << 2) | frameType(*c)) : 0x00;
    case r::DMDMODCOD:
    case r::PLHMODCOD:
        if (carrierLocked && s2)
            return static_cast<uint8_t>((c->modcod << 2) | frameType(*c));
        return std::nullopt;
    case r::TSSTATUS: return decoding ? 0x81 : 0x00;
    case r::TMGOBS:
        if (!locked)
            return std::nullopt;
        // Bits 7-6 the roll-off (0.35, 0.25, 0.20, 0.15), bits 5-0 0x12 while it is valid.
        return static_cast<uint8_t>((c->rollOff > 0.3 ? 0 : c->rollOff > 0.22 ? 1 : c->rollOff > 0.17 ? 2 : 3) << 6 | 0x12);
    // As a pair: 0x8000 with no search, 0x0000 while timing locks, 0x7FFF from carrier lock on.
    case r::TMGLOCK1: return ph == Phase::None ? 0x80 : ph == Phase::TimingLocking ? 0x00 : 0x7F;
    case r::TMGLOCK0: return ph == Phase::None ? 0x00 : ph == Phase::TimingLocking ? 0x00 : 0xFF;
    case r::LDI: return carrierLocked ? 0x7F : 0x80;
    case r::TMGREG2:
    case r::TMGREG1:
    case r::TMGREG0:
        return carrierLocked ? std::optional<uint8_t>(0) : std::nullopt;
    default: break;
    }
    if (carrierLocked && mclk && at >= r::CFR2 && at <= r::CFR0) {
        // The derotator holds minus the baseband offset, 24 bits in steps of mclk / 2^24.
        const int64_t v = std::llround(-double(derotatorOffsetHz(path, *c)) * 16777216.0 / mclk);
        return static_cast<uint8_t>(v >> (8 * (r::CFR0 - at)));
    }
    if (carrierLocked && mclk && at >= r::SFR3 && at <= r::SFR0) {
        // The symbol rate as a fraction of mclk in 32 bits, SFR3 holding the top byte.
        const uint64_t v = static_cast<uint64_t>(std::llround(double(c->symbolRate) * 4294967296.0 / mclk));
        return static_cast<uint8_t>(v >> (8 * (r::SFR0 - at)));
    }
    if (decoding && mclk && (at == r::TSBITRATE1 || at == r::TSBITRATE0)) {
        // Useful bit rate * 16384 / mclk, held at 0xFFFF.
        const uint64_t v = std::min<uint64_t>(0xFFFF, std::llround(double(usefulBitRate(*c)) * 16384 / mclk));
        return static_cast<uint8_t>(at == r::TSBITRATE1 ? v >> 8 : v);
    }
    // Only a carrier-locked carrier reaches the measurements.
    return measurementRegister(path, at, carrierLocked ? c : nullptr, nowUs);
}

std::optional<uint8_t> SignalModel::measurementRegister(int path, uint16_t at, const Carrier* locked,
                                                        uint64_t nowUs) const {
    const std::shared_ptr<const Plan> plan = this->plan();
    const std::vector<ScheduleEntry>& schedule = plan->schedule;
    auto pairByte = [&](uint16_t high, uint16_t value) -> std::optional<uint8_t> {
        return static_cast<uint8_t>(at == high ? value >> 8 : value);
    };
    if (at == r::AGCIQIN1 || at == r::AGCIQIN0) {
        // The power of what the tuner's band holds; nothing there: the AGC at full gain.
        const TunedBand& band = paths_[path].lastBand;
        // Carrier powers add in milliwatts: two carriers of -40 dBm read as -37 dBm. Only
        // switched-on carriers whose centre lies within half the bandwidth count, locked or not.
        double mw = 0;
        for (size_t i = 0; i < carriers_.size(); ++i) {
            const Carrier& c = carriers_[i];
            const bool inBand = std::abs(c.frequencyKHz - band.centreKHz) * 2 <= band.bandwidthKHz;
            if (c.socket == band.socket && inBand && carrierStateAt(c, i, schedule, nowUs - originUs_).on)
                mw += std::pow(10.0, c.levelDbm / 10);
        }
        return pairByte(r::AGCIQIN1, mw > 0 ? agc1For(board_, 10 * std::log10(mw)) : 0);
    }
    if (!locked) {
        if (at != r::ISYMB && at != r::QSYMB)
            return noiseOnlyRegister(path, at);
        // Without a carrier the symbols are noise about the centre.
        if (at == r::ISYMB) {
            std::lock_guard lock(mutex_);
            lastSymbol_[path] = noiseSample(0.35, 0x5A5A + uint64_t(path), symbolCount_[path]++);
        }
        return symbolRegister(path, at);
    }
    const size_t index = static_cast<size_t>(locked - carriers_.data());
    const double cnDb = carrierStateAt(*locked, index, schedule, nowUs - originUs_).cnDb;
    // Measurements tied to the carrier come first; what they do not answer falls to the noise
    // registers at the scheduled C/N.
    if (const auto quality = qualityRegister(path, at, *locked, cnDb, nowUs))
        return quality;
    const uint8_t ref = reg(path, r::AGC2REF);
    const int cnX10 = static_cast<int>(std::lround(cnDb * 10));
    // At AGC2 reference 87 the STV0903 and STV0913 read the APSK MODCODs 1.2 times high and
    // rates below 1 MS/s 1.07 times high; the receiver takes that off again.
    double s2Factor = 1.0;
    // MODCODs above 17 take 1.2, otherwise rates below 1 MS/s 1.07.
    if (chip_ != DemodChip::Stv0910 && ref == 87)
        s2Factor = locked->modcod > 17 ? 1.2 : locked->symbolRate < 1'000'000 ? 1.07 : 1.0;
    return noiseRegister(path, at, cnX10, s2Factor);
}

// DVB-S noise reads NOSDATAT (NNOSDATAT on the STV0910) at the plain C/N; DVB-S2 reads NNOSPLHT at
// the C/N times s2Factor, so 8.0 dB with 1.2 is looked up as 9.6 dB.
std::optional<uint8_t> SignalModel::noiseRegister(int path, uint16_t at, int cnX10, double s2Factor) const {
    const uint8_t ref = reg(path, r::AGC2REF);
    const bool stv0910 = chip_ == DemodChip::Stv0910;
    const auto pairByte = [at](uint16_t high, uint16_t value) {
        return std::optional<uint8_t>(static_cast<uint8_t>(at == high ? value >> 8 : value));
    };
    if (at == (stv0910 ? r::NNOSDATAT1 : r::NOSDATAT1) || at == (stv0910 ? r::NNOSDATAT0 : r::NOSDATAT0)) {
        const uint16_t noise = stv0910 ? noiseFor([&](uint16_t m) { return std::optional<int>(hw::dvbsCnStv0910(m, ref)); }, cnX10)
                                       : noiseFor([&](uint16_t m) { return hw::dvbsCn(m, ref); }, cnX10);
        return pairByte(stv0910 ? r::NNOSDATAT1 : r::NOSDATAT1, noise);
    }
    if (at == r::NNOSPLHT1 || at == r::NNOSPLHT0) {
        const int shown = static_cast<int>(std::lround(cnX10 * s2Factor));
        const uint16_t noise = stv0910 ? noiseFor([&](uint16_t m) { return std::optional<int>(hw::dvbs2CnStv0910(m, ref)); }, shown)
                                       : noiseFor([&](uint16_t m) { return std::optional<int>(hw::dvbs2Cn(m, ref)); }, shown);
        return pairByte(r::NNOSPLHT1, noise);
    }
    return std::nullopt;
}

std::optional<uint8_t> SignalModel::noiseOnlyRegister(int path, uint16_t at) const {
    if (at == r::AGC2I1 || at == r::AGC2I0) {
        // The AGC2 at the gain that brings the noise floor in the band searched up to its reference.
        const uint32_t mclk = masterClockHz();
        // Fifteen bits in steps of mclk / 65536, as for the search window.
        const uint64_t rate = uint64_t((reg(path, r::SFRINIT1) & 0x7F) << 8 | reg(path, r::SFRINIT0)) * mclk / 65536;
        return agc2Register(path, at, rate, NoiseFloorDbm);
    }
    // Everything else reads at the fixed C/N of noise alone.
    return noiseRegister(path, at, NoiseOnlyCnX10, 1.0);
}

std::optional<uint8_t> SignalModel::agc2Register(int path, uint16_t at, uint64_t symbolRate, double levelDbm) const {
    // The AGC2 gain makes up what the AGC1 table's last row leaves: gain 0 above it.
    const uint8_t ref = reg(path, r::AGC2REF);
    const auto table = hw::rfLevelTable(static_cast<uint8_t>(board_));
    // The gain tables are scaled by the master clock over 135 MHz on the STV0910 and over 120 MHz
    // otherwise.
    const double clockRatio = chip_ == DemodChip::Stv0910 ? masterClockHz() / 135e6 : masterClockHz() / 120e6;
    const uint32_t rateKs = static_cast<uint32_t>(symbolRate / 1000);
    auto gainOf = [&](uint16_t a) { return hw::agc2Gain(static_cast<uint8_t>(board_), rateKs, ref, clockRatio, a); };
    const auto atZero = gainOf(0);
    if (table.empty() || !atZero)
        return std::nullopt;
    // A weaker input than the table's last row gives a negative wanted gain; anything stronger
    // gives 0, which the loop skips, leaving the value where gain 0 begins.
    const int wanted = std::min(0, table.back().level - tableLevelFor(board_, levelDbm));
    uint32_t lo = atZero->lower, hi = 0xFFFF;
    while (lo < hi && wanted < 0) {  // the smallest value whose gain reaches the wanted one
        const uint32_t mid = (lo + hi) / 2;
        if (gainOf(static_cast<uint16_t>(mid))->gain <= wanted)
            hi = mid;
        else
            lo = mid + 1;
    }
    return static_cast<uint8_t>(at == r::AGC2I1 ? lo >> 8 : lo);
}

std::optional<uint8_t> SignalModel::qualityRegister(int path, uint16_t at, const Carrier& c, double cnDb,
                                                    uint64_t nowUs) const {
    const uint8_t ref = reg(path, r::AGC2REF);
    if (at == r::ISYMB || at == r::QSYMB) {
        if (at == r::ISYMB) {
            // Carrier index * 0x100 + path gives each carrier and path its own symbol stream;
            // ISYMB advances it and QSYMB reuses the sample.
            const uint64_t seed = uint64_t(&c - carriers_.data()) * 0x100 + uint64_t(path);
            std::lock_guard lock(mutex_);
            lastSymbol_[path] = receivedSymbol(constellationPoints(c), cnDb, seed, symbolCount_[path]++);
        }
        return symbolRegister(path, at);
    }
    if (at == r::VERROR)
        return static_cast<uint8_t>(std::lround(std::min(1.0, channelBitErrorRate(cnDb) * 10) * 255));
    if (at >= r::ERRCNT12 && at <= r::ERRCNT20 && at != r::ERRCTRL2) {
        const uint64_t bits = errorBits(c, cnDb, errorResetUs_[path], nowUs);
        // Counter 1 counts bits in error, counter 2 the packets they fall in.
        const bool first = at <= r::ERRCNT10;
        const uint32_t count = static_cast<uint32_t>(std::min<uint64_t>(first ? bits : bits / 8, 0x7FFFFF));
        const int shift = 8 * (first ? r::ERRCNT10 - at : r::ERRCNT20 - at);
        return static_cast<uint8_t>(count >> shift);
    }
    if (at == r::POWERI || at == r::POWERQ) {
        // Held about the AGC2 reference, wandering more as the noise grows; I and Q of one
        // moment (a 50 ms step) wander together.
        const double sigma = 0.4 * ref * std::pow(10.0, -std::max(0.0, cnDb) / 20);
        const double wander = noiseSample(sigma, 0x1F0 + uint64_t(path), nowUs / 50'000).i;
        const long power = std::lround(ref - (at == r::POWERQ ? 2 : 0) + wander);
        return static_cast<uint8_t>(std::clamp(power, 0L, 255L));
    }
    if (at >= r::EQUAI1 && at <= r::EQUAQ8) {
        // The main tap in front, the others small and falling, alternating in sign; Q taps zero.
        const int k = (at - r::EQUAI1) / 2;
        if ((at - r::EQUAI1) % 2)
            return 0;
        const int tap = k == 0 ? 32 : static_cast<int>(std::lround(12.0 / k / (1 + std::max(0.0, cnDb) / 10)));
        return static_cast<uint8_t>(static_cast<int8_t>(k % 2 ? -tap : tap));
    }
    if (at == r::NOSDATA1 || at == r::NOSDATA0) {
        // The noise trace: about 500 at 0 dB, falling with the C/N.
        const int v = static_cast<int>(std::lround(500 * std::pow(10.0, -std::max(0.0, cnDb) / 20)));
        return static_cast<uint8_t>(at == r::NOSDATA1 ? v >> 2 : v & 3);
    }
    if (at == r::AGC2I1 || at == r::AGC2I0)
        return agc2Register(path, at, c.symbolRate, c.levelDbm);
    return std::nullopt;
}

uint8_t SignalModel::symbolRegister(int path, uint16_t at) const {
    // The outer ring where the receiver's gain for the AGC2 reference puts it at 80 % of the scale.
    const uint8_t ref = reg(path, r::AGC2REF);
    // Scale 102.4 is 80 % of 128, divided by the receiver's gain for the reference: a point at
    // radius 1 reads about 85 at the default 1.2.
    const double gain = ref == 56 ? 1.85 : ref == 211 ? 0.98 : 1.2;
    const double v = (at == r::ISYMB ? lastSymbol_[path].i : lastSymbol_[path].q) * 102.4 / gain;
    return static_cast<uint8_t>(static_cast<int8_t>(std::clamp<long>(std::lround(v), -128, 127)));
}

uint64_t SignalModel::errorBits(const Carrier& c, double cnDb, uint64_t sinceUs, uint64_t nowUs) const {
    // The span since the reset is capped at one second, so the counts stop growing after that; a
    // 0.5 dB margin (about 3.2e-4) at 40 Mb/s over a second gives about 12649 bits.
    const uint64_t spanUs = std::min<uint64_t>(nowUs - std::min(nowUs, sinceUs), 1'000'000);
    const double rate = decodedBitErrorRate(cnDb - requiredCnDb(c));
    return static_cast<uint64_t>(double(usefulBitRate(c)) * rate * double(spanUs) / 1e6);
}

std::optional<uint8_t> SignalModel::ldpcErrorRegister(uint16_t at, uint64_t nowUs) const {
    // Paths are tried from the last to the first; the first locked DVB-S2 path answers, and no
    // such path gives nullopt.
    for (int path = pathCount() - 1; path >= 0; --path) {
        if (paths_[path].heard < 0)
            continue;
        Acquisition a;
        {
            std::lock_guard lock(mutex_);
            a = paths_[path].history.back();
        }
        const std::shared_ptr<const Plan> plan = this->plan();
        if (phase(*plan, a, nowUs) != Phase::Locked || carriers_[a.carrier].standard != Standard::DvbS2)
            continue;
        const Carrier& c = carriers_[a.carrier];
        const double cnDb = carrierStateAt(c, size_t(a.carrier), plan->schedule, nowUs - originUs_).cnDb;
        // The decoder corrects ten times the bits it leaves in error.
        const uint64_t count = std::min<uint64_t>(10 * errorBits(c, cnDb, ldpcResetUs_, nowUs), 0xFFFF);
        return static_cast<uint8_t>(at == r::LDPCERR1 ? count >> 8 : count);
    }
    return std::nullopt;
}

}  // namespace emu
