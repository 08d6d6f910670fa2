#pragma once
// Drives an installed emulated box to a search the way the receiver does, register by register
// over the emulated bus: module set-up, master clock, tuner, symbol rate, DVB mode and FEC
// lists, then the search launch in the receiver's order (stop the demodulator, derotator start
// and window, DMDCFGMD, DMDCFG2, carrier loop by symbol-rate band, launch, TS FIFO pulses).
// Tests of the signal model use it, and the receiver's own search can be checked against it.

#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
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

inline bool write(hw::ChipState& chips, uint16_t path1Address, uint8_t value) {
    return hw::WriteDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1Address), value);
}
inline bool read(hw::ChipState& chips, uint16_t path1Address, uint8_t& value) {
    return hw::ReadDemodRegister(chips.link, chips.DemodAddress, chips.pathRegister(path1Address), value);
}
inline bool writeGlobal(hw::ChipState& chips, uint16_t address, uint8_t value) { return hw::WriteDemodRegister(chips.link, chips.DemodAddress, address, value); }
inline bool readGlobal(hw::ChipState& chips, uint16_t address, uint8_t& value) { return hw::ReadDemodRegister(chips.link, chips.DemodAddress, address, value); }

// Demodulator address, path and tuner of a board and socket: the STV0910 boards drive path 2,
// board 7 through the STV6111 of the socket (0xC0 or 0xC6), boards 5 and 6 through STV6120
// tuner 1 with the socket's RF input.
inline uint8_t tunerAddress(int board, char socket) { return board == 7 && socket == 'B' ? 0xC6 : 0xC0; }

inline bool selectPath(hw::ChipState& chips, int board, char socket) {
    chips.BoardType = static_cast<uint8_t>(board);
    switch (board) {
    case 1: case 2: case 4: chips.DemodAddress = 0xD0; break;
    case 3: chips.DemodAddress = 0xD4; break;
    case 5: case 6: chips.DemodAddress = 0xD2; break;
    case 7: chips.DemodAddress = 0xD6; break;
    default: return false;
    }
    chips.DemodPathOffset = hw::isStv0910Board(chips.BoardType) ? 0x200 : 0;
    return true;
}

// The module from reset: set-up list, master clock, tuner(s) initialised.
inline bool bringUp(hw::ChipState& chips, int board, bool lowSymbolRateClock = false) {
    if (!selectPath(chips, board, 'A'))
        return false;
    switch (board) {
    case 2: return hw::InitSTV0913(chips.link, 0xD0) && hw::SetMasterClock(chips, 2, lowSymbolRateClock) && hw::InitSTV6111(chips, 0xC0);
    case 3: return hw::InitSTV0903(chips.link, 0xD4) && hw::SetMasterClock(chips, 3, lowSymbolRateClock) && hw::InitSTB6100(chips, 0xC0);
    case 5: case 6:
        return hw::InitSTV0910(chips.link, 0xD2) && hw::SetMasterClockSTV0910(chips, static_cast<uint8_t>(board), lowSymbolRateClock) &&
               hw::InitSTV6120(chips, 0xC0);
    case 7:
        return hw::InitSTV0910(chips.link, 0xD6) && hw::SetMasterClockSTV0910(chips, 7, lowSymbolRateClock) && hw::InitSTV6111(chips, 0xC0) &&
               hw::InitSTV6111(chips, 0xC6);
    default: return hw::InitSTV0903(chips.link, 0xD0) && hw::SetMasterClock(chips, 1, lowSymbolRateClock) && hw::InitSTV6110(chips, 0xC0);
    }
}

// Low-rate condition: the tuner is set below the carrier and the derotator searches a window.
inline bool lowRateWindow(uint32_t tunerKHz, uint32_t rateKs) {
    return (tunerKHz < 900000 && rateKs <= 4000) || (tunerKHz >= 900000 && rateKs <= 2400);
}

// The tuner frequency for a carrier: at low rates 500 Hz (800 Hz at 250 kS/s and below on
// boards 2 and up) per kS/s below it.
inline uint32_t tunerFrequency(hw::ChipState& chips, const Search& s) {
    if (!lowRateWindow(s.frequencyKHz, s.symbolRateKs))
        return s.frequencyKHz;
    const int64_t hz = (s.symbolRateKs <= 250 && chips.BoardType >= 2 ? -800 : -500) * int64_t(s.symbolRateKs);
    return static_cast<uint32_t>(s.frequencyKHz + std::llround(hz / 1000.0));
}

// The tuner at the frequency, with the low-pass band the receiver picks for the rate
// (round(2.25 x kS/s) kHz, the next step above); on boards 5 and 6 the RF input of the socket.
inline bool tune(hw::ChipState& chips, const Search& s, uint32_t& tunedKHz) {
    const uint32_t frequency = tunerFrequency(chips, s);
    const int board = chips.BoardType;
    const uint8_t tuner = tunerAddress(board, s.socket);
    const uint32_t wantedKHz = static_cast<uint32_t>(std::nearbyint(s.symbolRateKs * 2.25));
    const bool stv6111 = board == 2 || board == 7;
    uint8_t mhz = stv6111 ? 12 : 10;
    while (mhz * 1000u <= wantedKHz && mhz < (stv6111 ? 100 : 72))
        mhz = static_cast<uint8_t>(mhz + 2);
    uint8_t set = 0;
    switch (board) {
    case 2: return hw::TuneSTV6111At16MHz(chips, tuner, frequency, tunedKHz) && hw::WriteSTV6111Bandwidth(chips, tuner, mhz, set);
    case 3: return hw::TuneSTB6100(chips, tuner, frequency, tunedKHz) && hw::WriteSTB6100Bandwidth(chips, tuner, mhz, set);
    case 5: case 6: {
        uint8_t path = 0;
        // Register 9: tuner 1 takes LNA A (1) or LNA B (2), tuner 2 the other.
        if (!hw::ReadTunerRegisterViaD2(chips.link, chips.DemodAddress, tuner, 9, path) ||
            !hw::WriteTunerRegister(chips.link, chips.DemodAddress, tuner, 9, static_cast<uint8_t>((path & 0xF0) | (s.socket == 'B' ? 0x06 : 0x09))))
            return false;
        return hw::TuneSTV6120(chips, tuner, frequency, tunedKHz) && hw::WriteSTV6120Bandwidth(chips, tuner, mhz, set);
    }
    case 7: return hw::TuneSTV6111At30MHz(chips, tuner, frequency, tunedKHz) && hw::WriteSTV6111Bandwidth(chips, tuner, mhz, set);
    default: return hw::TuneSTV6110(chips, tuner, frequency, tunedKHz) && hw::WriteSTV6110Bandwidth(chips, tuner, mhz, set);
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
inline uint32_t masterClock(hw::ChipState& chips) { return hw::isStv0910Board(chips.BoardType) ? chips.MasterClock0910 : chips.MasterClock0903; }

// SFRINIT and the search limits of the rate (narrow 98..102 %, wide 50..150 %), written to the
// driven path, as the receiver's symbol-rate programming computes them.
inline bool programSymbolRate(hw::ChipState& chips, const Search& s) {
    uint8_t v = 0;
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);
    const int item = tuningRangeItem(s.symbolRateKs, stv0910 && s.lowSymbolRateClock);
    if (!read(chips, r::DMDCFGMD, v) || !write(chips, r::DMDCFGMD, static_cast<uint8_t>((v & 0xFC) + item + 1)))
        return false;
    const uint32_t mclk = masterClock(chips);
    const uint32_t rate = s.symbolRateKs * 1000;
    const uint32_t floor = stv0910 && mclk <= 100'000'000 ? 32000 : 65000;
    const uint32_t up = s.wideWindow ? std::min<uint32_t>(rate / 100 * 150, 45'000'000) : rate / 100 * 102;
    const uint32_t low = s.wideWindow ? std::max<uint32_t>(rate / 100 * 50, floor) : rate / 100 * 98;
    auto pair = [&](uint16_t high, uint32_t value) {
        const uint32_t reg = std::min<uint32_t>(hw::symbolRateRegisterValue(value, mclk), 0x7FFF);
        return write(chips, high, static_cast<uint8_t>((reg >> 8) & 0x7F)) && write(chips, high + 1, static_cast<uint8_t>(reg));
    };
    return pair(r::SFRINIT1, rate) && pair(r::SFRUP1, up) && pair(r::SFRLOW1, low);
}

// MODCOD lists: all kept out, and all let through by chip family.
inline bool writeModcods(hw::ChipState& chips, bool full) {
    static constexpr std::array<uint8_t, 16> Stop{0xFF, 0xF7, 0xFF, 0xFF, 0x3F, 0xFF, 0xFF, 0xBF,
                                                  0xFF, 0xFF, 0xBF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    static constexpr std::array<uint8_t, 16> Full0903{0xFF, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF};
    static constexpr std::array<uint8_t, 16> Full0910{0x00, 0xFC, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                      0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x0F};
    return hw::WriteModcodList(chips, !full ? Stop : hw::isStv0910Board(chips.BoardType) ? Full0910 : Full0903);
}

// The LDPC decoder's clocks (STOPCLK2) and frame-decoder resets, started or stopped.
inline bool setLdpc(hw::ChipState& chips, bool on) {
    const uint8_t bits = hw::isStv0910Board(chips.BoardType) ? 0x0D : 0x04;
    uint8_t v = 0;
    if (!on)
        return writeModcods(chips, false) && readGlobal(chips, r::STOPCLK2, v) && writeGlobal(chips, r::STOPCLK2, static_cast<uint8_t>(v & ~bits));
    return writeModcods(chips, false) && readGlobal(chips, r::TSTRES0, v) && writeGlobal(chips, r::TSTRES0, v | 0x80) &&
           writeGlobal(chips, r::TSTRES0, v & 0x7F) && writeModcods(chips, true) && read(chips, r::PDELCTRL1, v) &&
           write(chips, r::PDELCTRL1, v | 0x01) && write(chips, r::PDELCTRL1, v & 0xFE) && readGlobal(chips, r::STOPCLK2, v) &&
           writeGlobal(chips, r::STOPCLK2, v | bits);
}

// DVB mode (DMDCFGMD 0x59, 0x99, 0xD9), the DVB-S code rates and the LDPC chain for the mode.
inline bool setDvbMode(hw::ChipState& chips, const Search& s) {
    const uint8_t cfg = s.mode == DvbMode::DvbS ? 0x59 : s.mode == DvbMode::DvbS2 ? 0x99 : 0xD9;
    if (!write(chips, r::DMDCFGMD, cfg) || !hw::WriteViterbiRates(chips, s.viterbiRates))
        return false;
    return s.mode == DvbMode::Auto || setLdpc(chips, s.mode == DvbMode::DvbS2);
}

// The derotator's search window (CFRUP, CFRLOW): from zero to twice the start value.
struct DerotatorWindow {
    uint16_t up = 0, low = 0;
};

inline void writeWindow(hw::ChipState& chips, const DerotatorWindow& w) {
    write(chips, r::CFRUP1, static_cast<uint8_t>(w.up >> 8));
    write(chips, r::CFRUP0, static_cast<uint8_t>(w.up));
    write(chips, r::CFRLOW1, static_cast<uint8_t>(w.low >> 8));
    write(chips, r::CFRLOW0, static_cast<uint8_t>(w.low));
}

// The derotator's start at the expected offset and, under the low-rate condition, its window.
inline bool programDerotator(hw::ChipState& chips, int64_t offsetKHz, bool lowRateWindow, DerotatorWindow& window) {
    const uint32_t mclk = masterClock(chips);
    const int64_t v = -std::llround(double(offsetKHz) * 65536 * 1000 / mclk);
    const uint16_t init = static_cast<uint16_t>(v);
    if (v >= 0 && v < 0x4000)
        window = {static_cast<uint16_t>(2 * v), 0};
    else if (v < 0 && v >= -0x4000)
        window = {0, static_cast<uint16_t>(2 * v)};
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);
    auto writeInit = [&] {
        write(chips, r::CFRINIT1, static_cast<uint8_t>(init >> 8));
        write(chips, r::CFRINIT0, static_cast<uint8_t>(init));
        if (stv0910) {
            writeGlobal(chips, hw::stv0910::P2_CFRIBASE1, static_cast<uint8_t>(init >> 8));
            writeGlobal(chips, hw::stv0910::P2_CFRIBASE0, static_cast<uint8_t>(init));
        }
    };
    writeInit();
    uint8_t carcfg = 0;
    if (!read(chips, r::CARCFG, carcfg))
        return false;
    if (!lowRateWindow)
        return write(chips, r::CARCFG, carcfg | 0x80);
    if (!write(chips, r::CARCFG, carcfg & 0x7F))
        return false;
    writeWindow(chips, window);
    writeInit();
    return true;
}

inline bool toggleTsFifoReset(hw::ChipState& chips) {
    uint8_t v = 0;
    read(chips, r::TSCFGH, v);
    return write(chips, r::TSCFGH, v ^ 0x01);
}

// The full launch, in the receiver's register order; `tunedKHz` is what the tuner took.
inline bool startSearch(hw::ChipState& chips, const Search& s, uint32_t tunedKHz) {
    const bool window = lowRateWindow(tunerFrequency(chips, s), s.symbolRateKs);
    const bool stv0910 = hw::isStv0910Board(chips.BoardType);
    const bool swapped = chips.BoardType == 2 || stv0910;
    const int64_t offset = int64_t(s.frequencyKHz) - tunedKHz;
    DerotatorWindow derotatorWindow;
    if (!programDerotator(chips, s.derotatorOffsetKHz.value_or(swapped ? -offset : offset), window, derotatorWindow) ||
        !toggleTsFifoReset(chips))
        return false;
    hw::WriteDcOffsetCompensation(chips, 0);
    uint8_t v = 0;
    if (!read(chips, r::DMDISTATE, v) || !write(chips, r::DMDISTATE, v | 0x1F))
        return false;
    if (!read(chips, r::CARCFG, v) || !write(chips, r::CARCFG, window ? (v & 0x7F) : (v | 0x80)))
        return false;
    if (window)
        writeWindow(chips, derotatorWindow);
    read(chips, r::DMDCFGMD, v);
    const int item = tuningRangeItem(s.symbolRateKs, stv0910 && s.lowSymbolRateClock);
    if (!write(chips, r::DMDCFGMD, static_cast<uint8_t>(((v & ~0x04) & 0xE4) + item + 1)) || !read(chips, r::DMDCFGMD, v))
        return false;
    write(chips, r::DMDCFG2, 0x3B);
    write(chips, r::RTC, 0x68);
    const uint32_t sr = s.symbolRateKs * 1000;
    const bool s2 = s.mode == DvbMode::DvbS2;
    const uint8_t carfreq = sr < 160000 ? (stv0910 ? (s2 ? 0x5A : 0x4A) : 0x67)
                          : sr < 260000 ? (stv0910 ? (s2 ? 0x9F : 0x7B) : 0x67)
                          : sr < 2000000 ? (stv0910 ? 0x3D : 0x1D)
                          : sr < 10000000 ? (stv0910 ? 0x2C : 0x1A)
                                          : (stv0910 ? 0x19 : 0x2B);
    if (!write(chips, r::CARFREQ, carfreq))
        return false;
    if (sr < 10000000) {
        write(chips, r::RTC, 0x68);
        if (!write(chips, r::CARHDR, sr < 2000000 ? 0x40 : 0x20))
            return false;
    }
    if (!write(chips, r::DMDISTATE, 0x1F) || !write(chips, r::DMDISTATE, s.launch))
        return false;
    for (int i = 0; i < 3; ++i)
        if (!toggleTsFifoReset(chips))
            return false;
    hw::WriteDcOffsetCompensation(chips, 1);
    return true;
}

// Everything from the module's reset to a launched search; `tunedKHz` is what the tuner took.
inline bool bringUpAndSearch(hw::ChipState& chips, int board, const Search& s, uint32_t& tunedKHz) {
    return bringUp(chips, board, s.lowSymbolRateClock) && selectPath(chips, board, s.socket) && tune(chips, s, tunedKHz) &&
           programSymbolRate(chips, s) && setDvbMode(chips, s) && startSearch(chips, s, tunedKHz);
}

}  // namespace searchdriver
