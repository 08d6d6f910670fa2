/*
 * Runs one measurement pass per timer tick as a fixed order of display steps, painting any waiting
 * video frame after each step. The demodulator status step must come before the stream status step
 * because of the status read ahead. After the steps, the pass follows the reader's running flag
 * into its lamp, LEDs and tone, and measures the time since the last pass. It then derives the bit
 * rate and the stopped-stream check from the byte counter, and finally draws the trace and the
 * extra panel. The pass_ counters carry from one pass to the next.
 */
#include "receiver/measurement_pass.h"

#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/i2c_master.h"
#include "hardware/register_io.h"
#include "hardware/stv0903_registers.h"
#include "hardware/stv0910_registers.h"
#include "platform/clock.h"
#include "receiver/tuning_facts.h"
#include "stream/stream_state.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace receiver {

namespace {

// The pause between the two codec item changes of a picture restart.
constexpr uint64_t CodecToggleWaitUs = 100'000;
// The stream counts as stopped after this long without bytes. The reader hands on whole
// blocks of 1316 bytes: on a narrow carrier one comes only every few passes (every 350 ms at
// 30 kb/s), and a pass without one is no stop.
constexpr uint32_t StreamStopMs = 1000;
// Values written to the tone-mode register when the reader starts and when it stops.
constexpr uint8_t ToneOnValue = 0;
constexpr uint8_t ToneOffValue = 2;

// Milliseconds truncated to 32 bits; the count wraps, and passPeriod's signed difference absorbs
// the wrap.
uint32_t tickMs() { return static_cast<uint32_t>(platform::clock().nowMicroseconds() / 1000); }

}  // namespace

QString passPeriodText(uint32_t sumMs) {
    return sumMs >= 10000 ? QStringLiteral("???ms") : QString::number(sumMs / 10) + QStringLiteral("ms");
}

QString bitRateText(uint32_t bytes, uint32_t elapsedMs) {
    // Bytes x 8 per millisecond: kbit/s.
    return QString::number(static_cast<uint32_t>(bytes * 8u) / elapsedMs) + QStringLiteral(" kb/s");
}

// Item 0 toggles through 1 and any other item through 0, then back again: item 2 gives {0, 2}.
std::array<int, 2> codecToggle(int item) { return {item == 0 ? 1 : 0, item}; }

void MeasurementPass::tmrUpdateTimer() {
    if (pass_.paused)
        return;
    displays_.holdConstellation();
    view_.keepWindowPosition();
    view_.detectPictureFormat();
    // Only board type 6 reads the LNA registers during the pass.
    if (chips_.BoardType == 6)
        displays_.readLnaRegisters();

    // The picture goes on between the steps that hold the GUI thread.
    const auto step = [this](auto&& run) {
        run();
        view_.paintWaitingFrame();
    };
    step([&] { displays_.AfficheRFlevelSTV0903(); });
    step([&] { displays_.AfficheCarrierLockSTV0903(); });
    step([&] { supervision_.AfficheDemodStatus(); });
    step([&] { supervision_.AfficheTSStatus(); });
    step([&] { displays_.AfficheCarrierDeviation(); });
    step([&] { displays_.AfficheSymbolrateDeviationAndCarrierWidth(); });
    step([&] { displays_.AfficheTimingLock(); });
    step([&] { displays_.AfficheMER(); });
    step([&] { displays_.AfficheNoise(); });
    step([&] { displays_.AfficheVber(); });
    step([&] { displays_.AfficheErreurs(); });

    uint8_t powerI = 0, powerQ = 0;
    if (hw::ReadIQPower(chips_, powerI, powerQ))
        view_.showIqPower(powerI, powerQ);
    if (choices_.ExtraPanel) {
        AfficheEqualizer();
        displays_.getIQswapState();
    }

    if (choices_.BtnSound) {
        // The tone plays every third pass: counts 0 and 1 just advance, and count 2 resets and
        // plays. A reading of 4.26 dB plays 43; below 2 dB nothing plays.
        if (pass_.TonePassCount < 2) {
            ++pass_.TonePassCount;
        } else {
            pass_.TonePassCount = 0;
            const double cn = displays_.cnShown();
            if (cn >= 2.0)
                displays_.PlaySound(static_cast<int>(std::nearbyint(cn * 10)));
        }
    }

    followReader();
    showBitRate(passPeriod());
    traceStep();
    if (choices_.ExtraPanel)
        extraPanelReads();
    displays_.releaseConstellation();
}

void MeasurementPass::toneForStream(uint8_t value) {
    if (choices_.Rg22kHz != ToneTs)
        return;
    // The tone-mode register of the board's chip family.
    const uint16_t reg = tuningFacts(chips_.BoardType).tone.mode;
    hw::WriteDemodRegister(chips_.link, chips_.DemodAddress, reg, value);  // result ignored
}

void MeasurementPass::followReader() {
    const bool running = stream_.TsThreadRunning.load() != 0;
    if (running && !supervision_.lamp(Lamp::ReaderRunning)) {
        supervision_.setLamp(Lamp::ReaderRunning, true);
        hw::SetIndicatorLeds(chips_.link, false, true);
        toneForStream(ToneOnValue);
    }
    if (!running && supervision_.lamp(Lamp::ReaderRunning)) {
        supervision_.setLamp(Lamp::ReaderRunning, false);
        view_.showBitrate(QStringLiteral("000 kb/s"));
        hw::SetIndicatorLeds(chips_.link, false, false);
        toneForStream(ToneOffValue);
    }
}

uint32_t MeasurementPass::passPeriod() {
    const uint32_t tick = tickMs();
    // Taking the unsigned difference as signed survives the tick's wrap, and its absolute value
    // keeps a clock that steps back from producing a huge period.
    const uint32_t elapsed =
        static_cast<uint32_t>(std::llabs(int64_t{static_cast<int32_t>(tick - pass_.LastPassTick)}));
    pass_.LastPassTick = tick;
    pass_.PassTimeSum += elapsed;
    // Every tenth pass the summed period is shown and both counters restart.
    if (++pass_.PassTimeCount >= 10) {
        view_.showPassPeriod(passPeriodText(pass_.PassTimeSum));
        pass_.PassTimeSum = 0;
        pass_.PassTimeCount = 0;
    }
    return elapsed;
}

void MeasurementPass::showBitRate(uint32_t elapsedMs) {
    const uint32_t total = stream_.TsTotalBytes.load();
    // An unsigned difference, so a wrapped byte counter still gives this pass's bytes; 13160 bytes
    // in 350 ms shows 300 kb/s.
    const uint32_t bytes = total - pass_.TsBytesAtLastPass;
    pass_.TsBytesAtLastPass = total;
    // A zero period shows no rate rather than dividing by zero.
    if (elapsedMs != 0)
        view_.showBitrate(bitRateText(bytes, elapsedMs));

    if (bytes > 100 && !supervision_.lamp(Lamp::BytesReceived)) {
        supervision_.setLamp(Lamp::BytesReceived, true);
        view_.enablePhoto(true);
    }
    // More than 7 bytes clears the quiet time; otherwise it grows by the period, up to the bound.
    // Four empty passes of 250 ms reach 1000 ms and turn the bytes lamp off.
    if (bytes > 7)
        pass_.TsQuietMs = 0;
    else
        pass_.TsQuietMs = std::min(pass_.TsQuietMs + elapsedMs, StreamStopMs);
    if (pass_.TsQuietMs >= StreamStopMs && supervision_.lamp(Lamp::BytesReceived)) {
        supervision_.setLamp(Lamp::BytesReceived, false);
        view_.enablePhoto(false);
        // The picture is restarted only while the reader runs and the demodulator still flags
        // stream data.
        if (supervision_.lamp(Lamp::ReaderRunning) && supervision_.lamp(Lamp::TsDataPresent))
            restartPicture();
    }
}

void MeasurementPass::restartPicture() {
    const std::array<int, 2> items = codecToggle(view_.videoCodecItem());
    view_.setVideoCodecItem(items[0]);
    hw::DelayMicroseconds(CodecToggleWaitUs);
    view_.setVideoCodecItem(items[1]);
}

void MeasurementPass::traceStep() {
    if (!choices_.PanelReglages)
        return;
    if (!displays_.traceInitialised())
        displays_.InitTraceDerot();
    // Without a running reader the trace is drawn every pass. With one, it is drawn every pass for
    // the first five, then on counts 15, 30 … 90 of a cycle from 5 to 104, which is six draws per
    // 100 passes.
    if (!supervision_.lamp(Lamp::ReaderRunning)) {
        displays_.dessineTraceDerot();
        pass_.TracePassCount = 0;
    } else if (pass_.TracePassCount < 5) {
        displays_.dessineTraceDerot();
        ++pass_.TracePassCount;
    } else {
        if (pass_.TracePassCount % 15 == 0)
            displays_.dessineTraceDerot();
        if (++pass_.TracePassCount >= 105)
            pass_.TracePassCount = 5;
    }
}

void MeasurementPass::AfficheEqualizer() {
    std::array<int, 8> taps{};
    if (!hw::ReadEqualizerTaps(chips_, taps))
        return;
    std::array<int, 8> positive{}, negative{};
    for (size_t k = 0; k < taps.size(); ++k)
        (taps[k] > 0 ? positive : negative)[k] = taps[k];
    view_.showEqualizer(positive, negative);
}

void MeasurementPass::extraPanelReads() {
    int dcI = 0, dcQ = 0;
    if (hw::ReadDcOffsets(chips_, dcI, dcQ))
        view_.showDcOffsets(dcI, dcQ);
    uint8_t v = 0;
    if (hw::ReadIQAmplitudeImbalance(chips_, v))
        view_.showIqAmplitude(QString::asprintf("%.2f ", v / 128.0));
    if (hw::ReadIQQuadratureImbalance(chips_, v))
        view_.showIqQuadrature(QString::asprintf("%.2f ", v / 128.0));
}

}  // namespace receiver
