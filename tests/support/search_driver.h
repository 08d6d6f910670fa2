#pragma once
// Drives an installed emulated box to a search the way the receiver does, register by register
// over the emulated bus: module set-up, master clock, tuner, symbol rate, DVB mode and FEC
// lists, then the search launch in the receiver's order (stop the demodulator, derotator start
// and window, DMDCFGMD, DMDCFG2, carrier loop by symbol-rate band, launch, TS FIFO pulses).
// Tests of the signal model use it, and the receiver's own search can be checked against it.

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/register_io.h"
#include "hardware/setup_list.h"
#include "hardware/stb6100.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/symbol_rate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

namespace searchdriver {

enum class DvbMode { DvbS, DvbS2, Auto };

struct Search {
    uint32_t frequencyKHz = 0;   // where the carrier is wanted, at the tuner input
    uint32_t symbolRateKs = 0;
    DvbMode mode = DvbMode::DvbS2;
    uint8_t viterbiRates = 0x7F;  // PRVIT: all DVB-S code rates
    bool wideWindow = false;      // symbol-rate window 50..150 % in place of 98..102 %
    // The derotator's start, in place of the one the receiver derives from the tuned frequency
    // (the carrier's offset from it, negated on the boards whose tuner swaps I and Q).
    std::optional<int64_t> derotatorOffsetKHz;
    uint8_t launch = 0x15;        // DMDISTATE start value
    char socket = 'A';            // boards 5 to 7
    bool lowSymbolRateClock = false;
};

namespace r = hw::stv0903;

inline bool write(uint16_t path1Address, uint8_t value) {
    return hw::WriteDemodRegister(hw::DemodAddress, hw::pathRegister(path1Address), value);
}
inline bool read(uint16_t path1Address, uint8_t& value) {
    return hw::ReadDemodRegister(hw::DemodAddress, hw::pathRegister(path1Address), value);
}
inline bool writeGlobal(uint16_t address, uint8_t value) { return hw::WriteDemodRegister(hw::DemodAddress, address, value); }
inline bool readGlobal(uint16_t address, uint8_t& value) { return hw::ReadDemodRegister(hw::DemodAddress, address, value); }

// Demodulator address, path and tuner of a board and socket: on board 7 socket A's tuner
// feeds path 2 and socket B's path 1; the other STV0910 boards use path 2 and STV6120 tuner 1.
inline uint8_t tunerAddress(int board, char socket) { return board == 7 && socket == 'B' ? 0xC6 : 0xC0; }

inline bool selectPath(int board, char socket) {
    hw::BoardType = static_cast<uint8_t>(board);
    switch (board) {
    case 1: case 2: case 4: hw::DemodAddress = 0xD0; break;
    case 3: hw::DemodAddress = 0xD4; break;
    case 5: case 6: hw::DemodAddress = 0xD2; break;
    case 7: hw::DemodAddress = 0xD6; break;
    default: return false;
    }
    hw::DemodPathOffset = hw::isStv0910Board(hw::BoardType) && !(board == 7 && socket == 'B') ? 0x200 : 0;
    return true;
}

// The module from reset: set-up list, master clock, tuner(s) initialised.
inline bool bringUp(int board, bool lowSymbolRateClock = false) {
    if (!selectPath(board, 'A'))
        return false;
    switch (board) {
    case 2: return hw::InitSTV0913(0xD0) && hw::SetMasterClock(2, lowSymbolRateClock) && hw::InitSTV6111(0xC0);
    case 3: return hw::InitSTV0903(0xD4) && hw::SetMasterClock(3, lowSymbolRateClock) && hw::InitSTB6100(0xC0);
    case 5: case 6:
        return hw::InitSTV0910(0xD2) && hw::SetMasterClockSTV0910(static_cast<uint8_t>(board), lowSymbolRateClock) &&
               hw::InitSTV6120(0xC0);
    case 7:
        return hw::InitSTV0910(0xD6) && hw::SetMasterClockSTV0910(7, lowSymbolRateClock) && hw::InitSTV6111(0xC0) &&
               hw::InitSTV6111(0xC6);
    default: return hw::InitSTV0903(0xD0) && hw::SetMasterClock(1, lowSymbolRateClock) && hw::InitSTV6110(0xC0);
    }
}

// Low-rate condition: the tuner is set below the carrier and the derotator searches a window.
inline bool lowRateWindow(uint32_t tunerKHz, uint32_t rateKs) {
    return (tunerKHz < 900000 && rateKs <= 4000) || (tunerKHz >= 900000 && rateKs <= 2400);
}

// The tuner frequency for a carrier: at low rates 500 Hz (800 Hz at 250 kS/s and below on
// boards 2 and up) per kS/s below it.
inline uint32_t tunerFrequency(const Search& s) {
    if (!lowRateWindow(s.frequencyKHz, s.symbolRateKs))
        return s.frequencyKHz;
    const int64_t hz = (s.symbolRateKs <= 250 && hw::BoardType >= 2 ? -800 : -500) * int64_t(s.symbolRateKs);
    return static_cast<uint32_t>(s.frequencyKHz + std::llround(hz / 1000.0));
}

// The tuner at the frequency, with the low-pass band the receiver picks for the rate
// (round(2.25 x kS/s) kHz, the next step above); on boards 5 and 6 the RF input of the socket.
inline bool tune(const Search& s, uint32_t& tunedKHz) {
    const uint32_t frequency = tunerFrequency(s);
    const int board = hw::BoardType;
    const uint8_t tuner = tunerAddress(board, s.socket);
    const uint32_t wantedKHz = static_cast<uint32_t>(std::nearbyint(s.symbolRateKs * 2.25));
    const bool stv6111 = board == 2 || board == 7;
    uint8_t mhz = stv6111 ? 12 : 10;
    while (mhz * 1000u <= wantedKHz && mhz < (stv6111 ? 100 : 72))
        mhz = static_cast<uint8_t>(mhz + 2);
    uint8_t set = 0;
    switch (board) {
    case 2: return hw::TuneSTV6111At16MHz(tuner, frequency, tunedKHz) && hw::WriteSTV6111Bandwidth(tuner, mhz, set);
    case 3: return hw::TuneSTB6100(tuner, frequency, tunedKHz) && hw::WriteSTB6100Bandwidth(tuner, mhz, set);
    case 5: case 6: {
        uint8_t path = 0;
        // Register 9: tuner 1 takes LNA A (1) or LNA B (2), tuner 2 the other.
        if (!hw::ReadTunerRegisterViaD2(hw::DemodAddress, tuner, 9, path) ||
            !hw::WriteTunerRegister(hw::DemodAddress, tuner, 9, static_cast<uint8_t>((path & 0xF0) | (s.socket == 'B' ? 0x06 : 0x09))))
            return false;
        return hw::TuneSTV6120(tuner, frequency, tunedKHz) && hw::WriteSTV6120Bandwidth(tuner, mhz, set);
    }
    case 7: return hw::TuneSTV6111At30MHz(tuner, frequency, tunedKHz) && hw::WriteSTV6111Bandwidth(tuner, mhz, set);
    default: return hw::TuneSTV6110(tuner, frequency, tunedKHz) && hw::WriteSTV6110Bandwidth(tuner, mhz, set);
    }
}

// The search range field of DMDCFGMD (bits 0-1, item + 1) for the rate, as the symbol-rate
// entry picks it, and the symbol-rate registers.
inline int tuningRangeItem(uint32_t rateKs, bool lowClockOnStv0910) {
    const uint32_t sr = rateKs * 1000;
    if (lowClockOnStv0910)
        return sr <= 6'000'000 ? 2 : sr <= 12'000'000 ? 1 : 0;
    return sr <= 12'000'000 ? 2 : sr <= 25'000'000 ? 1 : 0;
}

// The master clock of the driven demodulator.
inline uint32_t masterClock() { return hw::isStv0910Board(hw::BoardType) ? hw::MasterClock0910 : hw::MasterClock0903; }

// SFRINIT and the search limits of the rate (narrow 98..102 %, wide 50..150 %), written to the
// driven path, as the receiver's symbol-rate programming computes them.
inline bool programSymbolRate(const Search& s) {
    uint8_t v = 0;
    const bool stv0910 = hw::isStv0910Board(hw::BoardType);
    const int item = tuningRangeItem(s.symbolRateKs, stv0910 && s.lowSymbolRateClock);
    if (!read(r::DMDCFGMD, v) || !write(r::DMDCFGMD, static_cast<uint8_t>((v & 0xFC) + item + 1)))
        return false;
    const uint32_t mclk = masterClock();
    const uint32_t rate = s.symbolRateKs * 1000;
    const uint32_t floor = stv0910 && mclk <= 100'000'000 ? 32000 : 65000;
    const uint32_t up = s.wideWindow ? std::min<uint32_t>(rate / 100 * 150, 45'000'000) : rate / 100 * 102;
    const uint32_t low = s.wideWindow ? std::max<uint32_t>(rate / 100 * 50, floor) : rate / 100 * 98;
    auto pair = [&](uint16_t high, uint32_t value) {
        const uint32_t reg = std::min<uint32_t>(hw::symbolRateRegisterValue(value, mclk), 0x7FFF);
        return write(high, static_cast<uint8_t>((reg >> 8) & 0x7F)) && write(high + 1, static_cast<uint8_t>(reg));
    };
    return pair(r::SFRINIT1, rate) && pair(r::SFRUP1, up) && pair(r::SFRLOW1, low);
}

// MODCOD lists: all kept out, and all let through by chip family.
inline bool writeModcods(bool full) {
    static constexpr std::array<uint8_t, 16> Stop{0xFF, 0xF7, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xBF,
                                                  0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr std::array<uint8_t, 16> Full0903{0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    static constexpr std::array<uint8_t, 16> Full0910{0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F};
    return hw::WriteModcodList(!full ? Stop : hw::isStv0910Board(hw::BoardType) ? Full0910 : Full0903);
}

// The LDPC decoder's clocks (STOPCLK2) and frame-decoder resets, started or stopped.
inline bool setLdpc(bool on) {
    const uint8_t bits = hw::isStv0910Board(hw::BoardType) ? 0x0D : 0x04;
    uint8_t v = 0;
    if (!on)
        return writeModcods(false) && readGlobal(r::STOPCLK2, v) && writeGlobal(r::STOPCLK2, static_cast<uint8_t>(v & ~bits));
    return writeModcods(false) && readGlobal(r::TSTRES0, v) && writeGlobal(r::TSTRES0, v | 0x80) &&
           writeGlobal(r::TSTRES0, v & 0x7F) && writeModcods(true) && read(r::PDELCTRL1, v) &&
           write(r::PDELCTRL1, v | 0x01) && write(r::PDELCTRL1, v & 0xFE) && readGlobal(r::STOPCLK2, v) &&
           writeGlobal(r::STOPCLK2, v | bits);
}

// DVB mode (DMDCFGMD 0x59, 0x99, 0xD9), the DVB-S code rates and the LDPC chain for the mode.
inline bool setDvbMode(const Search& s) {
    const uint8_t cfg = s.mode == DvbMode::DvbS ? 0x59 : s.mode == DvbMode::DvbS2 ? 0x99 : 0xD9;
    if (!write(r::DMDCFGMD, cfg) || !hw::WriteViterbiRates(s.viterbiRates))
        return false;
    return s.mode == DvbMode::Auto || setLdpc(s.mode == DvbMode::DvbS2);
}

// The derotator's search window (CFRUP, CFRLOW): from zero to twice the start value.
struct DerotatorWindow {
    uint16_t up = 0, low = 0;
};

inline void writeWindow(const DerotatorWindow& w) {
    write(r::CFRUP1, static_cast<uint8_t>(w.up >> 8));
    write(r::CFRUP0, static_cast<uint8_t>(w.up));
    write(r::CFRLOW1, static_cast<uint8_t>(w.low >> 8));
    write(r::CFRLOW0, static_cast<uint8_t>(w.low));
}

// The derotator's start at the expected offset and, under the low-rate condition, its window.
inline bool programDerotator(int64_t offsetKHz, bool lowRateWindow, DerotatorWindow& window) {
    const uint32_t mclk = masterClock();
    const int64_t v = -std::llround(double(offsetKHz) * 65536 * 1000 / mclk);
    const uint16_t init = static_cast<uint16_t>(v);
    if (v >= 0 && v < 0x4000)
        window = {static_cast<uint16_t>(2 * v), 0};
    else if (v < 0 && v >= -0x4000)
        window = {0, static_cast<uint16_t>(2 * v)};
    const bool stv0910 = hw::isStv0910Board(hw::BoardType);
    auto writeInit = [&] {
        write(r::CFRINIT1, static_cast<uint8_t>(init >> 8));
        write(r::CFRINIT0, static_cast<uint8_t>(init));
        if (stv0910) {
            writeGlobal(hw::stv0910::P2_CFRIBASE1, static_cast<uint8_t>(init >> 8));
            writeGlobal(hw::stv0910::P2_CFRIBASE0, static_cast<uint8_t>(init));
        }
    };
    writeInit();
    uint8_t carcfg = 0;
    if (!read(r::CARCFG, carcfg))
        return false;
    if (!lowRateWindow)
        return write(r::CARCFG, carcfg | 0x80);
    if (!write(r::CARCFG, carcfg & 0x7F))
        return false;
    writeWindow(window);
    writeInit();
    return true;
}

inline bool toggleTsFifoReset() {
    uint8_t v = 0;
    read(r::TSCFGH, v);
    return write(r::TSCFGH, v ^ 0x01);
}

// The full launch, in the receiver's register order; `tunedKHz` is what the tuner took.
inline bool startSearch(const Search& s, uint32_t tunedKHz) {
    const bool window = lowRateWindow(tunerFrequency(s), s.symbolRateKs);
    const bool stv0910 = hw::isStv0910Board(hw::BoardType);
    const bool swapped = hw::BoardType == 2 || stv0910;
    const int64_t offset = int64_t(s.frequencyKHz) - tunedKHz;
    DerotatorWindow derotatorWindow;
    if (!programDerotator(s.derotatorOffsetKHz.value_or(swapped ? -offset : offset), window, derotatorWindow) ||
        !toggleTsFifoReset())
        return false;
    hw::WriteDcOffsetCompensation(0);
    uint8_t v = 0;
    if (!read(r::DMDISTATE, v) || !write(r::DMDISTATE, v | 0x1F))
        return false;
    if (!read(r::CARCFG, v) || !write(r::CARCFG, window ? (v & 0x7F) : (v | 0x80)))
        return false;
    if (window)
        writeWindow(derotatorWindow);
    read(r::DMDCFGMD, v);
    const int item = tuningRangeItem(s.symbolRateKs, stv0910 && s.lowSymbolRateClock);
    if (!write(r::DMDCFGMD, static_cast<uint8_t>(((v & ~0x04) & 0xE4) + item + 1)) || !read(r::DMDCFGMD, v))
        return false;
    write(r::DMDCFG2, 0x3B);
    write(r::RTC, 0x68);
    const uint32_t sr = s.symbolRateKs * 1000;
    const bool s2 = s.mode == DvbMode::DvbS2;
    const uint8_t carfreq = sr < 160000 ? (stv0910 ? (s2 ? 0x5A : 0x4A) : 0x67)
                          : sr < 260000 ? (stv0910 ? (s2 ? 0x9F : 0x7B) : 0x67)
                          : sr < 2000000 ? (stv0910 ? 0x3D : 0x1D)
                          : sr < 10000000 ? (stv0910 ? 0x2C : 0x1A)
                                          : (stv0910 ? 0x19 : 0x2B);
    if (!write(r::CARFREQ, carfreq))
        return false;
    if (sr < 10000000) {
        write(r::RTC, 0x68);
        if (!write(r::CARHDR, sr < 2000000 ? 0x40 : 0x20))
            return false;
    }
    if (!write(r::DMDISTATE, 0x1F) || !write(r::DMDISTATE, s.launch))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!toggleTsFifoReset())
            return false;
    hw::WriteDcOffsetCompensation(1);
    return true;
}

// Everything from the module's reset to a launched search; `tunedKHz` is what the tuner took.
inline bool bringUpAndSearch(int board, const Search& s, uint32_t& tunedKHz) {
    return bringUp(board, s.lowSymbolRateClock) && selectPath(board, s.socket) && tune(s, tunedKHz) &&
           programSymbolRate(s) && setDvbMode(s) && startSearch(s, tunedKHz);
}

}  // namespace searchdriver
