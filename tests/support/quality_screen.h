/*
 * Records each call from the quality displays into arrays indexed by the enum value of the text,
 * gauge or slider, each array sized by that enum's Count. A test then reads back what the displays
 * would show. Calls meant for the GUI thread wait in a queue until the test runs runQueued, which
 * drains them in order. LockScreen writes the lock supervision's texts into the same arrays.
 */
#pragma once
// The instrument panel as plain values: a QualityView that keeps what the displays show, and a
// ReceiverView that writes the lock supervision's texts (FecTxt, the C/N needed) into it, so that
// both writers of those texts meet as they do on the window.

#include "support/hook_standins.h"

#include <QStringList>
#include <array>
#include <deque>
#include <functional>

namespace testsupport {

struct QualityScreen : receiver::QualityView {
    using T = receiver::QualityText;
    using G = receiver::QualityGauge;
    using S = receiver::QualitySlider;

    // Returns what setText last stored, empty until then; visibility is kept apart in shown.
    QString text(T t) const override { return texts[size_t(t)]; }
    void setText(T t, const QString& value) override { texts[size_t(t)] = value; }
    void setShown(T t, bool value) override { shown[size_t(t)] = value; }
    void setGauge(G g, double value) override { gauges[size_t(g)] = value; }
    double gauge(G g) const override { return gauges[size_t(g)]; }
    void setNoiseScale(int max) override { noiseMax = max; }
    void setNoiseBold(bool bold) override { noiseBold = bold; }
    void setCounterAlarm(bool alarm) override { counterAlarm = alarm; }
    void enableVberGauge() override { vberEnabled = true; }
    void pushNoiseTrace(int value) override { noiseTrace.push_back(value); }
    int slider(S s) const override { return sliders[size_t(s)]; }
    void setSlider(S s, int position) override {
        sliders[size_t(s)] = position;
        // Counts every set, so a test can tell a slider set back to its old position from one left
        // alone.
        ++sliderMoves[size_t(s)];
    }
    QSize constellationSize() const override { return {121, 121}; }
    void showConstellation(const QImage& image) override {
        constellation = image;
        ++constellationDraws;
    }
    QSize traceSize() const override { return {364, 130}; }
    void showTrace(const QImage& image) override {
        trace = image;
        ++traceDraws;
    }
    // Held, not run: until runQueued, a test sees the state from before the GUI-thread work.
    void queue(std::function<void()> call) override { queued.push_back(std::move(call)); }
    void playTone(int cnX10) override { tones.push_back(cnX10); }
    void log(const QString& line) override { memo << line; }
    QColor highlightColour() const override { return QColor(0x00, 0x78, 0xD7); }

    // Runs the calls queued for the GUI thread.
    void runQueued() {
        // Emptiness is tested each turn, so calls queued while one runs are run in the same drain.
        // Each call is moved out and popped before it runs, so queueing from inside it leaves the
        // running element untouched.
        while (!queued.empty()) {
            auto call = std::move(queued.front());
            queued.pop_front();
            call();
        }
    }

    std::array<QString, size_t(T::Count)> texts{};
    std::array<bool, size_t(T::Count)> shown{};
    std::array<double, size_t(G::Count)> gauges{};
    std::array<int, size_t(S::Count)> sliders{};
    std::array<int, size_t(S::Count)> sliderMoves{};
    // 45 until setNoiseScale changes it.
    int noiseMax = 45;
    bool noiseBold = false, counterAlarm = false, vberEnabled = false;
    std::vector<int> noiseTrace, tones;
    QImage constellation, trace;
    int constellationDraws = 0, traceDraws = 0;
    std::deque<std::function<void()>> queued;
    QStringList memo;
};

// The lock supervision's part of the window, writing into the same screen.
struct LockScreen : QuietReceiverView {
    explicit LockScreen(QualityScreen& s) : screen(s) {}
    void log(const QString& line) override { screen.memo << line; }
    void showFecText(const QString& text) override { screen.setText(receiver::QualityText::FecTxt, text); }
    // The CN-bad icon is hidden along with the report, both only through the shown array.
    void hideReport() override {
        screen.setShown(receiver::QualityText::ReportTxt, false);
        screen.setShown(receiver::QualityText::CNbadIcon, false);
    }
    // An empty optional hides both captions and leaves the last needed value in the text; a value
    // sets the text and shows both.
    void showCnNeeded(const std::optional<QString>& text) override {
        if (text)
            screen.setText(receiver::QualityText::CNneededTxt, *text);
        screen.setShown(receiver::QualityText::CNmustbeTxt, text.has_value());
        screen.setShown(receiver::QualityText::CNneededTxt, text.has_value());
    }
    // Unlike the empty base, this reset shows on the screen: GvberTxt hidden and GgVber at 100.
    void resetVberGauge() override {
        screen.setShown(receiver::QualityText::GvberTxt, false);
        screen.setGauge(receiver::QualityGauge::GgVber, 100);
    }
    // A reference: the QualityScreen must outlive this view.
    QualityScreen& screen;
};

}  // namespace testsupport
