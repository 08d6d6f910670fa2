#include "receiver/module_bringup.h"

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/lna.h"
#include "hardware/register_io.h"
#include "hardware/setup_list.h"
#include "hardware/stb6100.h"
#include "hardware/stv6110.h"
#include "hardware/stv6111.h"
#include "hardware/stv6120.h"
#include "hardware/symbol_rate.h"
#include "hardware/tuner_detect.h"
#include "receiver/receiver_state.h"

namespace receiver {
namespace {

constexpr uint16_t MID = 0xF100;
constexpr uint16_t VTH34 = 0xF536;
constexpr uint16_t TSSTATEM = 0xF570, TSCFGH = 0xF572, TSCFGM = 0xF573;

// The variables one identified demodulator sets.
struct ModuleRow {
    uint8_t address;
    uint32_t quartz;
    uint32_t freqMin, freqMax;
    uint16_t pathOffset;
};

// One address of the detection: its row, its texts, the board type it identifies (0: by MID).
// The identity's nibbles are written as "$" hex numbers are everywhere else: in capitals.
struct Probe {
    ModuleRow row;
    const char* identified;
    const char* notFound;
    uint8_t board;
    int bandwidthMax;
};

constexpr Probe ProbeD0{{0xD0, 16'000'000, 650'000, 2'600'000, 0},
                        "Demodulator Identification : chip_ident($%X), release($%X).",
                        "Demodulator chip not found, we got value :", 0, 0};
constexpr Probe ProbeD2{{0xD2, 30'000'000, 144'000, 2'450'000, 0x200},
                        "STV0910 Identification correct : chip_ident($%X), release($%X).",
                        "STV0910 not found, we got value :", 5, 31};
constexpr Probe ProbeD4{{0xD4, 27'000'000, 950'000, 2'150'000, 0},
                        "STV0903 Identification correct : chip_ident($%X), release($%X).",
                        "STV0903 not found, we got value :", 3, 31};
constexpr Probe ProbeD6{{0xD6, 30'000'000, 650'000, 2'600'000, 0x200},
                        "STV0910 Identification correct : chip_ident($%X), release($%X).",
                        "STV0910 not found, we got value :", 7, 44};

void setBoard(uint8_t board, int bandwidthMax) {
    hw::BoardType = board;
    TunerBandwidthMax = bandwidthMax;
}

// The chip found at 0xD0 by its identity: STV0903 or STV0913; any other leaves the board type.
void identifyAtD0(uint8_t mid, const LogSink& log) {
    if (mid == 0x20) {
        log(QStringLiteral("Demodulator found: STV0903"));
        setBoard(1, 31);
    } else if (mid == 0x51) {
        log(QStringLiteral("Demodulator found: STV0913"));
        setBoard(2, 44);
    }
}

// Reads MID at the probe's address (a failed read logs nothing); true when a chip answered
// with a non-zero identity, whose variables are then set.
bool probe(const Probe& p, const LogSink& log) {
    uint8_t mid = 0;
    if (!hw::ReadDemodRegister(p.row.address, MID, mid))
        return false;
    if (mid == 0) {
        log(QString::fromLatin1(p.notFound));
        return false;
    }
    log(QString::asprintf(p.identified, mid >> 4, mid & 0x0F));
    if (p.board != 0)
        setBoard(p.board, p.bandwidthMax);
    else
        identifyAtD0(mid, log);
    hw::DemodAddress = p.row.address;
    hw::Quartz0903 = p.row.quartz;
    TunerFreqMin = p.row.freqMin;
    TunerFreqMax = p.row.freqMax;
    hw::DemodPathOffset = p.row.pathOffset;
    SymbolRateMin = 65'000;
    return true;
}

void logInit(const LogSink& log, bool ok, const char* line) {
    if (ok)
        log(QString::fromLatin1(line));
}

}  // namespace

QString separatorLine() { return QString(70, QLatin1Char('x')); }

bool DetectDemodulateur(const LogSink& log) {
    log(QStringLiteral("             ------ NIM and Demodulator detection  ------"));
    bool result = probe(ProbeD0, log);
    if (!hw::DelayMicroseconds(5000))
        return result;
    result = probe(ProbeD2, log) || result;  // the 0xD2 probe always runs, and wins
    if (!hw::DelayMicroseconds(5000))
        return result;
    if (!result)
        result = probe(ProbeD4, log);
    if (!hw::DelayMicroseconds(5000))
        return result;
    if (!result)
        result = probe(ProbeD6, log);
    if (!hw::DelayMicroseconds(5000))
        return result;
    hw::ResetNim();
    if (!hw::DelayMicroseconds(10000))
        return result;

    // Nothing answered: no address to test (DemodAddress may name no device, or none at all).
    if (!result)
        return false;
    if (!hw::WriteDemodRegister(hw::DemodAddress, VTH34, 0xFF)) {
        log(QStringLiteral("Write_register function failure"));
        return false;
    }
    uint8_t back = 0;
    if (!hw::ReadDemodRegister(hw::DemodAddress, VTH34, back))
        return result;
    if (back == 0xFF) {
        log(QStringLiteral("writing test OK:") + QString::number(back));
        return result;
    }
    log(QStringLiteral("writing test failed: ") + QString::number(back));
    return false;
}

void detectsynthetiseur(const LogSink& log) {
    log(QStringLiteral("                 ------ Synthesizer detection ------"));
    const auto probe = [&](uint8_t tuner, const char* missing, const char* found) {
        const uint8_t v = hw::DetectTuner(hw::BoardType, tuner);
        log(v == 0xFF ? QString::fromLatin1(missing) : QString::fromLatin1(found) + QString::number(v));
    };
    probe(0xC0, "Synthesizer not found : error ", "Synthesizer found by reading in  a register ");
    if (hw::BoardType == 7)
        probe(0xC6, "2nd Synthesizer not found : error ", "2nd Synthesizer found by reading in  a register ");
}

void InitDemod(const LogSink& log) {
    log(QStringLiteral("initializing STV0903STV/0913/0910"));
    const uint8_t device = hw::DemodAddress;
    switch (hw::BoardType) {
    case 2:
        logInit(log, hw::InitSTV0913(device), "STV0913 init OK");
        hw::applySetupList(device, hw::Stv0913SetupAdditions);
        break;
    case 1:
    case 3:
    case 4:
        logInit(log, hw::InitSTV0903(device), "STV0903 init OK");
        break;
    case 5:
    case 6:
    case 7:
        logInit(log, hw::InitSTV0910(device), "STV0910 init OK");
        if (!hw::WriteDemodRegister(device, hw::Stv0910HoldPath1.address, hw::Stv0910HoldPath1.value))
            log(QStringLiteral("2d Demod not in reset mode"));
        break;
    default:
        break;
    }
}

bool ResetSTV0903Hardware() {
    const uint16_t reg = hw::pathRegister(TSCFGH);
    uint8_t v = 0;
    return hw::ReadDemodRegister(hw::DemodAddress, reg, v) &&
           hw::WriteDemodRegister(hw::DemodAddress, reg, static_cast<uint8_t>(v & 0xFE)) &&
           hw::WriteDemodRegister(hw::DemodAddress, reg, static_cast<uint8_t>(v | 0x01)) &&
           hw::WriteDemodRegister(hw::DemodAddress, reg, static_cast<uint8_t>(v & 0xFE));
}

void InitSTV0903TS(bool firstErrorBitItem) {
    const uint8_t d = hw::DemodAddress;
    if (hw::WriteDemodRegister(d, hw::pathRegister(TSCFGM), 0x00) &&
        hw::WriteDemodRegister(d, hw::pathRegister(TSCFGH), firstErrorBitItem ? 0x80 : 0x82) &&
        hw::WriteDemodRegister(d, hw::pathRegister(TSSTATEM), 0xB0) && ResetSTV0903Hardware())
        hw::DelayMicroseconds(50'000);
}

bool EcritSTV0903TunerFreq1255MhzBW10Mhz() { return hw::WriteDemodTunerControl(1255, 10); }

void initialiseTuners(const LogSink& log) {
    switch (hw::BoardType) {
    case 1:
    case 4:
        logInit(log, hw::InitSTV6110(0xC0), "STV6110 init OK");
        break;
    case 2:
        logInit(log, hw::InitSTV6111(0xC0), "STV6111 init OK");
        break;
    case 3:
        logInit(log, hw::InitSTB6100(0xC0), "STB6100 init OK");
        break;
    case 5:
    case 6:
        logInit(log, hw::InitSTV6120(0xC0), "STV6120 init OK");
        break;
    case 7:
        logInit(log, hw::InitSTV6111(0xC0), "STV6111A init OK");
        logInit(log, hw::InitSTV6111(0xC6), "STV6111B init OK");
        break;
    default:
        break;
    }
}

void detectLNA(const LogSink& log) {
    log(separatorLine());
    log(QStringLiteral("           ------ LNA booster detection ------"));
    const uint8_t first = hw::DetectSTVVGLNA(hw::BoardType, hw::LnaSocketB);
    if (first == 0xFF) {
        log(QStringLiteral("LNA not found "));
    } else {
        log(QStringLiteral("LNA found by reading in register0 the value : ") + QString::number(first));
        if (hw::BoardType == 5)
            hw::BoardType = 6;
    }
    if (hw::BoardType == 6) {
        const uint8_t second = hw::DetectSTVVGLNA(hw::BoardType, hw::LnaSocketA);
        log(second == 0xFF ? QStringLiteral("2nd LNA not found ")
                           : QStringLiteral("2nd LNA found by reading in register0 the value: ") + QString::number(second));
    }
}

void InitLnas(const LogSink& log) {
    for (uint8_t lna : {hw::LnaSocketB, hw::LnaSocketA})
        if (!hw::WriteSTVVGLNARegisters(lna, hw::LnaInitTable))
            log(QStringLiteral("error writing STVVGLNA"));
}

std::optional<double> readActiveLnaGain(bool socketB) {
    double gain = 0;
    if (!hw::ReadSTVVGLNAGain(socketB ? hw::LnaSocketB : hw::LnaSocketA, gain))
        return std::nullopt;
    return gain;
}

QString lnaGainText(std::optional<double> gain) {
    return gain ? QString::asprintf("%.1f dB", *gain) : QStringLiteral("?? dB");
}

bool applyLowSymbolRateClock(bool low) {
    if (hw::isStv0910Board(hw::BoardType)) {
        hw::SetMasterClockSTV0910(hw::BoardType, low);
        SymbolRateMin = low ? 32'000 : 65'000;
        return true;
    }
    return hw::SetMasterClock(hw::BoardType, low);
}

}  // namespace receiver
