#pragma once
// The window's spine beside the start-up steps: the handlers of other parts of the window that
// the "reconfig" button and the shut-down run at their places, the splash hint of the start-up,
// and the watch that tells when the window is being dragged.

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QLabel;
class QTimer;
class QWidget;

namespace app {

// Handlers that belong to other parts of the window, run in the order of the sequence that
// calls them. The parts that own them fill them when the window is made (TfrmMain::spine); the
// window refuses to be made while one is empty (`unfilled`).
struct SpineHandlers {
    // The "reconfig" button, in its order (the baseband gain read-back and the PIDs are its own).
    std::function<void()> setOscilloScale;      // constellation scale (CBoxOscilloScale)
    std::function<void()> mskSymbolRateChange;  // symbol-rate entry
    std::function<void()> setAgc1BetaAndPwm;    // AGC1 beta and PWM
    std::function<void()> setAgc1Ref;           // AGC1 reference
    std::function<void()> setAgc2Coef;          // AGC2 coefficient
    std::function<void()> agc1SpeedClick;       // RgAGC1Speed
    std::function<void()> dcOffsetCompClick;    // RgDCoffsetComp
    std::function<void()> mskFrequencyChange;   // frequency entry
    std::function<void()> setTsCroise;          // boards 5 to 7: the crossed TS outputs
    std::function<void()> setErrorTypeControl;  // error counter choice
    std::function<void()> mskPidChange;         // PIDs from mskVideoPid and mskAudioPid

    // The shut-down, in its order.
    std::function<void()> clearAnalysisReset;       // AnalysisResetRequest := 0
    std::function<void()> stopConstellationThread;  // terminate, wait, free
    std::function<void()> stopReportThread;         // terminate, wait, free
    std::function<void()> closeDataLog;             // an empty line, flush, close (when the
                                                    // report thread's stop does not)
    std::function<void()> destroyPsiTables;         // DestroyDvbTables

    static void run(const std::function<void()>& handler) {
        if (handler)
            handler();
    }
    // The names of the handlers left empty.
    QStringList unfilled() const;
};

// The hint's place: the text's rectangle centred on the window, left + (window width - text
// width) / 2 and top + (window height - text height) / 2, truncated toward zero.
QRect splashHintRect(const QRect& window, const QSize& text);

// The centred hint that names the receiver found while the start-up runs: a window of its
// own, in twice the main window's font size, at most as wide as the main window. It is on
// screen from its making to its end.
class SplashHint {
public:
    SplashHint(const QString& text, const QWidget& window);
    ~SplashHint();
    SplashHint(const SplashHint&) = delete;
    SplashHint& operator=(const SplashHint&) = delete;
    QWidget* widget() const;

private:
    std::unique_ptr<QLabel> label_;
};

// Tells when the watched window is being dragged: a press on its frame or title bar where
// the platform reports one, and every move of the shown window that the window system reports
// (on X11 the window manager drags it, and its moves are all the program sees; the program's
// own moves do not count). `dragging(false)` follows once the window has not moved for `SettleMs`.
class WindowDragWatch : public QObject {
    Q_OBJECT
public:
    static constexpr int SettleMs = 300;
    explicit WindowDragWatch(QWidget* window);
    bool isDragging() const { return dragging_; }
    // Ends a drag at once (the window closes).
    void stop();

signals:
    void dragging(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void set(bool on);
    QWidget* window_;
    QTimer* settle_;
    bool dragging_ = false;
};

// Stops `timer` while the window is dragged and starts it again afterwards, when the drag was
// what stopped it.
void holdTimerWhileDragged(QTimer* timer, bool dragging);

}  // namespace app
