#pragma once
// The window dump: a JSON document of every control of the window and of the window's display
// state, for checks from outside. Written once a second and at exit while VARKENDALE_UI_DUMP
// names a file; nothing is made when it is unset.

#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>

class QTimer;
class QWidget;

namespace app {

// How many of a scope's newest samples the dump gives per beam.
inline constexpr size_t DumpedBeamSamples = 32;

struct WindowDumpState {
    int displayMode = 0;
    QString zoom;    // "adapt", "x1", "maxi"
    QString format;  // "4/3", "16/9", "1/1", "auto"
    bool expert = false;
};

// One control: object name, class, kind, panel, visible, hidden, enabled, geometry in its parent
// and in the window, stacking order among its parent's child widgets, caption or text, value,
// look and colours, and for scopes, bar graphs and gauges what they draw now, as far as the
// control has them.
QJsonObject controlDump(const QObject& control, const QWidget& window);

// Every control of the inventory under `window` (the objects the control factory marked), by name,
// with the window's own state.
QJsonDocument buildUiDump(const QWidget& window, const WindowDumpState& state);

// Writes the document under a temporary name and renames it, so a reader never sees half a file.
bool writeUiDump(const QString& path, const QJsonDocument& document);

// Writes the dump every second and once more on `writeNow` (at exit).
class UiDumpWriter : public QObject {
    Q_OBJECT
public:
    UiDumpWriter(QString path, std::function<QJsonDocument()> build, QObject* parent = nullptr);
    void writeNow();
    // The path the environment names (empty: no dump).
    static QString pathFromEnvironment();

private:
    QString path_;
    std::function<QJsonDocument()> build_;
    QTimer* timer_;
};

}  // namespace app
