#pragma once
// What every control of the library shares: the standard click and mouse events, its own
// mouse-enter and mouse-leave events, double-buffered painting (the whole control into an
// off-screen picture, then one copy), and an event boundary that no exception crosses.

#include <QImage>
#include <QString>
#include <QWidget>
#include <functional>

class QMouseEvent;
class QPainter;

namespace ctl {

using TNotifyEvent = std::function<void()>;
// Button, modifiers and position in the control; OnMouseMove gets Qt::NoButton.
using TMouseEvent = std::function<void(Qt::MouseButton, Qt::KeyboardModifiers, int x, int y)>;

// Runs a mouse handler, if set, with the button, the event's modifiers and its position.
void FireMouseEvent(const TMouseEvent& handler, const QMouseEvent* e, Qt::MouseButton button);

// Shows an exception caught at the event boundary as the program's default handler does:
// the message is shown once the event has been handled, and the program goes on.
void ReportControlException(const QString& message);

// Runs fn; an exception it throws is reported through ReportControlException instead.
void Guarded(const std::function<void()>& fn) noexcept;

class TzControl : public QWidget {
    Q_OBJECT

public:
    explicit TzControl(QWidget* parent = nullptr);

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnPaint;  // after every paint
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseMove;
    TMouseEvent OnMouseUp;

    // Position and size; the control's minimum and maximum size limit them.
    void SetBounds(int left, int top, int width, int height) { setGeometry(left, top, width, height); }
    // Repaint at the next paint cycle / at once.
    void Invalidate() { update(); }
    void Refresh() { repaint(); }
    // The standard click: fires OnClick.
    virtual void Click();

    // The control's picture as its next paint would show it.
    QImage PaintToImage();

    // The font is the widget's font (inherited from the parent unless set); its colour is the
    // palette's window-text colour.
    QColor FontColor() const;
    void SetFontColor(const QColor& value);

protected:
    // Paints the whole control into a picture of width() x height().
    virtual void Paint(QPainter& canvas) = 0;
    // A double click is reported as such (OnDblClick), or, when off, taken as a second press.
    void SetDoubleClicks(bool on) { fDoubleClicks = on; }
    // Stores a property's new value and invalidates the control when the value changes;
    // true when it changed.
    template <class T>
    bool SetProperty(T& field, const T& value) {
        if (field == value)
            return false;
        field = value;
        Invalidate();
        return true;
    }
    // Whether a left press that began on the control is still held.
    bool LeftPressHeld() const { return fClicked; }

    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    bool fClicked = false;  // a left press began on the control
    bool fDoubleClicks = true;
};

}  // namespace ctl
