#pragma once
// The start-up steps that bring up the bridge: the settings file name, the library check,
// the device list and the opening of channels A and B, the driver version, the I2C master
// and the model flags. Each logs to the window's memo through the host.

#include <QString>
#include <QStringList>
#include <cstdint>

namespace hw {
struct ChipState;
struct FtdiLink;
}  // namespace hw

namespace app {

// The values the start-up leaves for the rest of the program; the window owns them.
struct StartupState {
    QString SettingsFileName = QStringLiteral("varkendaleConfig.ini");
    // The program's directory (paths keep their letter case), and where captures go.
    QString ExeDir;
    QString CaptureDir;
    uint8_t ChannelsClosed = 1;
    uint8_t I2cChannelFound = 0;
    // Bytes waiting on channel A right after the I2C master was set up (0 when healthy).
    uint32_t MpsseQueueAtStart = 0;
    // The window has been shown: Enter in the frequency and symbol-rate edits moves the focus
    // to the automatic-program button.
    uint8_t FormShown = 0;

    void reset() { *this = StartupState{}; }
};

class StartupHost {
public:
    virtual ~StartupHost() = default;
    virtual void log(const QString& line) = 0;
    // Shrinks the window to nothing and hides it, before a message that ends the start-up.
    virtual void hideWindow() = 0;
    virtual void repaintWindow() = 0;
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
bool checkBridgeLibrary(StartupHost& host, hw::FtdiLink& link);
// Device list and channels; false (after its message) when no channel A could be opened.
bool openBridgeChannels(StartupHost& host, hw::FtdiLink& link, StartupState& startup);
// Driver version, with the warning for an old driver.
void checkDriverVersion(StartupHost& host, hw::FtdiLink& link);
// I2C master set-up with one retry; false (after its message) when both attempts failed.
bool setUpI2cMaster(StartupHost& host, hw::FtdiLink& link, StartupState& startup);
// Reads the model pins and sets the chips' model flags.
void recogniseModelFlags(StartupHost& host, hw::ChipState& chips);

}  // namespace app
