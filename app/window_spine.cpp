/*
 * Implements the spine declared in the header: a check that names the handlers still empty, the
 * start-up hint label, and the drag watch. WindowDragWatch installs itself as an event filter on
 * the window. A frame press or a spontaneous move sets the drag on and restarts a single-shot
 * settle timer, and that timer's timeout sets it off. Hide, Close or `stop()` end a drag at once.
 * The `dragging` signal fires only on changes, and holdTimerWhileDragged reacts to it by pausing
 * one timer, remembering on that timer whether the drag is what stopped it.
 */
#include "app/window_spine.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace app {

QStringList SpineHandlers::unfilled() const {
    // Each handler is paired, as a pointer to member, with its printable name. A handler added to
    // SpineHandlers must also be added here, or `unfilled` will never report it as empty.
    const std::pair<const std::function<void()> SpineHandlers::*, const char*> table[] = {
        {&SpineHandlers::setOscilloScale, "setOscilloScale"},
        {&SpineHandlers::mskSymbolRateChange, "mskSymbolRateChange"},
        {&SpineHandlers::setAgc1BetaAndPwm, "setAgc1BetaAndPwm"},
        {&SpineHandlers::setAgc1Ref, "setAgc1Ref"},
        {&SpineHandlers::setAgc2Coef, "setAgc2Coef"},
        {&SpineHandlers::agc1SpeedClick, "agc1SpeedClick"},
        {&SpineHandlers::dcOffsetCompClick, "dcOffsetCompClick"},
        {&SpineHandlers::mskFrequencyChange, "mskFrequencyChange"},
        {&SpineHandlers::setTsCroise, "setTsCroise"},
        {&SpineHandlers::setErrorTypeControl, "setErrorTypeControl"},
        {&SpineHandlers::mskPidChange, "mskPidChange"},
        {&SpineHandlers::clearAnalysisReset, "clearAnalysisReset"},
        {&SpineHandlers::stopConstellationThread, "stopConstellationThread"},
        {&SpineHandlers::stopReportThread, "stopReportThread"},
        {&SpineHandlers::closeDataLog, "closeDataLog"},
        {&SpineHandlers::destroyPsiTables, "destroyPsiTables"},
    };
    // Names come out in table order; an empty list means every listed handler is set.
    QStringList names;
    for (const auto& [slot, name] : table)
        if (!(this->*slot))
            names << QLatin1String(name);
    return names;
}

namespace {
// Room around the text inside the hint's frame.
constexpr int HintMarginX = 4;
constexpr int HintMarginY = 2;
}  // namespace

// With window (100, 50, 800×600) and text 301×40: left = 100 + 499/2 = 349 and top = 50 + 560/2 =
// 330.
QRect splashHintRect(const QRect& window, const QSize& text) {
    return {window.left() + (window.width() - text.width()) / 2, window.top() + (window.height() - text.height()) / 2,
            text.width(), text.height()};
}

SplashHint::SplashHint(const QString& text, const QWidget& window)
    : label_(std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint)) {
    label_->setObjectName(QStringLiteral("SplashHint"));
    label_->setAttribute(Qt::WA_ShowWithoutActivating);
    QFont font = window.font();
    // `pixelSize()` is -1 for a font sized in points, so whichever unit the font uses is the one
    // that gets doubled.
    if (font.pixelSize() > 0)
        font.setPixelSize(font.pixelSize() * 2);
    else
        font.setPointSizeF(font.pointSizeF() * 2);
    label_->setFont(font);
    label_->setText(text);
    label_->setFrameShape(QFrame::Box);
    label_->setMargin(0);
    label_->setContentsMargins(HintMarginX, HintMarginY, HintMarginX, HintMarginY);
    label_->setAutoFillBackground(true);
    label_->setBackgroundRole(QPalette::ToolTipBase);
    label_->setForegroundRole(QPalette::ToolTipText);

    const int maxWidth = std::max(1, window.width());
    // Wrapping width is the window width minus both side margins; the very tall rectangle lets
    // every wrapped line be measured.
    const QRect bounds = QFontMetrics(font).boundingRect(QRect(0, 0, maxWidth - 2 * HintMarginX, 1 << 20),
                                                         Qt::AlignLeft | Qt::TextWordWrap, text);
    // The extra 2 is room for the Box frame's line on each side. For example, text bounds of
    // 300×40 give 310×46, with the width capped at the window's width.
    const QSize size(std::min(maxWidth, bounds.width() + 2 * HintMarginX + 2),
                     bounds.height() + 2 * HintMarginY + 2);
    label_->setWordWrap(true);
    label_->setGeometry(splashHintRect(window.geometry(), size));
    label_->show();
    // `repaint` paints right away, rather than waiting for a later paint event.
    label_->repaint();
    // The start-up blocks the loop from here on: let the hint reach the screen now.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
}

SplashHint::~SplashHint() = default;

QWidget* SplashHint::widget() const { return label_.get(); }

// The settle timer is a child of the watch, and the watch a child of the window, so Qt deletes
// both along with the window.
WindowDragWatch::WindowDragWatch(QWidget* window) : QObject(window), window_(window), settle_(new QTimer(this)) {
    settle_->setSingleShot(true);
    settle_->setInterval(SettleMs);
    connect(settle_, &QTimer::timeout, this, [this] { set(false); });
    window->installEventFilter(this);
}

void WindowDragWatch::stop() {
    settle_->stop();
    set(false);
}

bool WindowDragWatch::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && window_->isVisible()) {
        switch (event->type()) {
        case QEvent::Move:
            // The program's own moves (display modes, layout) are no drag.
            if (!event->spontaneous())
                break;
            // Spontaneous moves count as a drag; each one restarts the timer, so `dragging` stays
            // on until no move has come for SettleMs.
            [[fallthrough]];
        case QEvent::NonClientAreaMouseButtonPress:
            set(true);
            settle_->start();
            break;
        case QEvent::Hide:
        case QEvent::Close:
            stop();
            break;
        default:
            break;
        }
    }
    // The filter never consumes events, so the window still gets every move, hide and close.
    return QObject::eventFilter(watched, event);
}

void holdTimerWhileDragged(QTimer* timer, bool dragging) {
    // A dynamic property on the timer itself records that the drag stopped it.
    static constexpr char HeldProperty[] = "heldByDrag";
    if (dragging) {
        // Only a running timer is stopped and marked, so a timer that was already off is not
        // started when the drag ends.
        if (timer->isActive()) {
            timer->stop();
            timer->setProperty(HeldProperty, true);
        }
    } else if (timer->property(HeldProperty).toBool()) {
        timer->setProperty(HeldProperty, false);
        timer->start();
    }
}

// Emits only on a change, so a stream of moves during one drag sends a single `dragging(true)`.
void WindowDragWatch::set(bool on) {
    if (on == dragging_)
        return;
    dragging_ = on;
    emit dragging(on);
}

}  // namespace app
