#pragma once
// Small widgets of the main window where the control library has none: the radio group, the
// image switch and image LED whose state is their Tag, the instrument gauges, the segment
// text and the progress bar.
//
// Every control that holds a state reports a change of it through one hook, `onControlChange`,
// whether the operator or code changed it: setting a check box, switch or radio group from code
// runs its handler.

#include "app/interface_colours.h"

#include <QColor>
#include <QGroupBox>
#include <QWidget>
#include <functional>

class QButtonGroup;

namespace app {

// A titled group of exclusive choices. `changed` fires whenever the item index changes, also
// when code sets it.
class RadioGroup : public QGroupBox {
    Q_OBJECT
public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);
    int itemIndex() const { return index_; }
    void setItemIndex(int index);  // -1: none chosen
    QStringList items() const;
    // The number of columns the choices are laid out in.
    void setColumns(int columns);
    int columns() const { return columns_; }
    // The width of the choices in one column.
    int naturalWidth() const;
    // Lays the choices out in as many columns as `width` takes; returns the height they need.
    int arrange(int width);
    // The width of the widest choice with its mark, and the height of a row of choices.
    int itemWidth() const;
    int lineHeight() const;

signals:
    void changed(int index);

private:
    void relayout();
    QButtonGroup* buttons_;
    int index_ = -1;
    int columns_ = 1;
};

// A switch drawn as a picture: on (Tag 1) or off (Tag 0). A click toggles it; `changed` fires on
// every change of the Tag, also from code.
class ImageButton : public QWidget {
    Q_OBJECT
public:
    explicit ImageButton(QWidget* parent = nullptr);
    int tag() const { return tag_; }
    void setTag(int tag);
    bool isOn() const { return tag_ != 0; }
    // The face's colour behind the button (cyan on the tuner side).
    void setFaceColour(const QColor& colour);
    QColor faceColour() const { return face_; }

signals:
    void changed(int tag);
    void clicked();

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    int tag_ = 0;
    QColor face_{236, 233, 216};
};

// A lamp drawn as a picture: green with Tag 1, red with Tag 0, on a cyan or sky-blue face.
class ImageLed : public QWidget {
    Q_OBJECT
public:
    using Face = LedBackground;
    explicit ImageLed(Face face = Face::Cyan, QWidget* parent = nullptr);
    int tag() const { return tag_; }
    void setTag(int tag);
    Face face() const { return face_; }
    void setFace(Face face);
    QColor lampColour() const;
    QColor faceColour() const;

signals:
    void changed(int tag);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int tag_ = 0;
    Face face_;
};

// An instrument gauge: caption, scale from min to max and a bar up to the value. Value and range
// are fractional; the value is kept as given and only the bar stops at the ends of the scale.
class Gauge : public QWidget {
    Q_OBJECT
public:
    explicit Gauge(QWidget* parent = nullptr);
    void setCaption(const QString& caption);
    QString caption() const { return caption_; }
    void setRange(double min, double max);
    double minimum() const { return min_; }
    double maximum() const { return max_; }
    void setValue(double value);
    double value() const { return value_; }
    // The share of the scale the bar covers, 0..1.
    double fraction() const;
    void setBarColour(const QColor& colour);
    QColor barColour() const { return bar_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString caption_;
    double min_ = 0, max_ = 100, value_ = 0;
    QColor bar_{0, 200, 0};
};

// A plain progress bar of the instrument row.
class ProgressBar : public QWidget {
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
    void setRange(int min, int max);
    int minimum() const { return min_; }
    int maximum() const { return max_; }
    void setValue(int value);
    int value() const { return value_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int min_ = 0, max_ = 100, value_ = 0;
};

// Text in lit segments on a dark face (the callsign).
class SegmentText : public QWidget {
    Q_OBJECT
public:
    explicit SegmentText(QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return text_; }
    QColor litColour() const { return lit_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QColor lit_{255, 160, 0};
};

// Runs `handler` whenever the state of `control` changes, by the operator or by code: check
// boxes (Qt's and the library's), rocker switches, radio groups, image switches and LEDs,
// track bars and edits. False when the control holds no state.
bool onControlChange(QObject* control, std::function<void()> handler);

}  // namespace app
