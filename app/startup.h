#pragma once
// The start-up steps that bring up the bridge: the settings file name, the library check,
// the device list and the opening of channels A and B, the driver version, the I2C master
// and the model flags. Each logs to the window's memo through the host.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace app {

inline QString SettingsFileName = QStringLiteral("varkendaleConfig.ini");
inline QString ExeDir;
inline QString CaptureDir;
inline uint8_t ChannelsClosed = 1;
inline uint8_t I2cChannelFound = 0;
inline uint32_t MpsseQueueAtStart = 0;

class StartupHost {
public:
    virtual ~StartupHost() = default;
    virtual void log(const QString& line) = 0;
    // Shrinks the window to nothing and hides it, before a message that ends the start-up.
    virtual void hideWindow() {}
    virtual void repaintWindow() {}
};

QString separatorX();
QString separatorDash();
QString separatorDot();
// "%x.%x.%x" of bits 16..23, 8..15 and 0..7.
QString formatBridgeVersion(uint32_t version);

// The main settings file named by the command-line arguments (program name excluded).
// Sets `message` when one argument does not begin with "varkendaleConfig".
QString chooseSettingsFile(const QStringList& arguments, QString* message);

// Library version; false when it cannot be read (the program then ends once its loop runs).
bool checkBridgeLibrary(StartupHost& host);
// Device list and channels; false (after its message) when no channel A could be opened.
bool openBridgeChannels(StartupHost& host);
// Driver version, with the warning for an old driver.
void checkDriverVersion(StartupHost& host);
// I2C master set-up with one retry; false (after its message) when both attempts failed.
bool setUpI2cMaster(StartupHost& host);
// Reads the model pins and sets the model flags.
void recogniseModelFlags(StartupHost& host);

}  // namespace app
