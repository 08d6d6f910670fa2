/*
 * Brings up the USB bridge at start-up: it checks the bridge library and driver versions, scans
 * the devices to open channel A for I2C and channel B for the transport stream, starts the I2C
 * master and reads the board model from the GPIO lines. Each step logs through StartupHost and
 * records its results in StartupState or the link. The steps that return a bool return false after
 * an error message; the library and channel checks also hide the window first.
 */
#include "app/startup.h"

#include "hardware/chip_state.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/model_flags.h"
#include "platform/d2xx.h"
#include "platform/notifier.h"

namespace app {

using platform::MessageIcon;
using platform::showMessage;

QString separatorX() { return QString(70, QLatin1Char('x')); }
QString separatorDash() { return QString(70, QLatin1Char('-')); }
QString separatorDot() { return QString(44, QLatin1Char('.')); }

static QString header(const char* title) {
    return QString(20, QLatin1Char(' ')) + QLatin1String(title) + QString(32, QLatin1Char(' '));
}

// Reads bytes 2, 1 and 0 as three hex fields: 0x00020C00 gives "2.c.0".
QString formatBridgeVersion(uint32_t v) {
    return QString::asprintf("%x.%x.%x", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

// Only a lone argument is considered, and it is kept when its first 16 characters match the
// prefix, as "varkendaleConfig2.ini" does. Any other lone argument gets the default name and, when
// a pointer is given, a message; zero or several arguments get the default silently.
QString chooseSettingsFile(const QStringList& arguments, QString* message) {
    const QString defaultName = QStringLiteral("varkendaleConfig.ini");
    if (arguments.size() != 1)
        return defaultName;
    const QString& arg = arguments.first();
    if (arg.left(16) == QLatin1String("varkendaleConfig"))
        return arg;
    if (message)
        *message = QStringLiteral("parameter no conform: (") + arg.left(16) + QStringLiteral(")");
    return defaultName;
}

bool checkBridgeLibrary(StartupHost& host, hw::FtdiLink& link) {
    uint32_t version = 0;
    // A status of 0 means the version was read.
    if (hw::FtGetLibraryVersion(link, version) == 0) {
        host.log(QStringLiteral("DLL version: ") + formatBridgeVersion(version));
        host.repaintWindow();
        return true;
    }
    host.hideWindow();
    showMessage(QStringLiteral("Driver FTDI or DLL not found"), MessageIcon::Error);
    return false;
}

// Exact, case-sensitive comparison against each name.
static bool isOneOf(const std::string& d, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (d == n)
            return true;
    return false;
}

// Refreshes the device info list so that the handle read for this index is current; a handle of 0
// is logged as unusable.
static void logHandleOf(StartupHost& host, hw::FtdiLink& link, uint32_t index) {
    hw::FtCreateDeviceInfoList(link);
    hw::FtGetDeviceInfoDetail(link, index);
    const uint32_t handle = link.DeviceInfo.DeviceHandle;
    host.log(handle != 0 ? QStringLiteral("OK, we will use it with Handle: ") + QString::number(handle)
                         : QStringLiteral("we will not use it"));
}

bool openBridgeChannels(StartupHost& host, hw::FtdiLink& link, StartupState& startup) {
    host.log(separatorX());
    host.log(header("USB channels detection"));
    host.log(separatorDash());
    hw::GetFTDeviceCount(link);
    // Cleared here, so only an open channel A found during this scan counts.
    startup.I2cChannelFound = 0;
    if (link.FtDeviceCount == 0) {
        host.log(QStringLiteral("No USB device"));
        host.hideWindow();
        showMessage(QStringLiteral("No USB device"), MessageIcon::Error);
        return false;
    }
    // Error reporting stays off for the rest of the scan, so devices that are busy or unreadable
    // do not raise errors.
    link.ShowFtErrors = 0;
    const uint32_t count = link.FtDeviceCount;
    host.log(QStringLiteral("we have found ") + QString::number(count) + QStringLiteral(" device(s)"));

    for (uint32_t i = 0; i < count; ++i) {
        host.log(separatorDot());
        host.log(QStringLiteral("device ") + QString::number(i) + QStringLiteral(":"));
        // A device whose description cannot be read is skipped, and its number is logged counting
        // from 1.
        if (hw::GetFTDeviceDescription(link, i) != 0) {
            host.log(QString::asprintf("Device N° %d is not available", int(i + 1)));
            continue;
        }
        const std::string d = link.FtDescription;
        host.log(QStringLiteral("device named: ") + QString::fromStdString(d));
        // The Express A name is taken only while channel A is still closed, so the first matching
        // device keeps channel A.
        if (isOneOf(d, {"USB <-> NIM tuner A", "Varkendaler_Pro_TS2 A", "Varkendaler A"}) ||
            (d == "Varkendaler-Express A" && !link.ChannelAOpen)) {
            host.log(QStringLiteral("For I2C, we can use this device"));
            link.DeviceIndexA = i;
            hw::OpenA(link);
        }
        // Once channel A is open, every later device in the scan also logs its handle and keeps
        // the flag set.
        if (link.ChannelAOpen) {
            logHandleOf(host, link, i);
            startup.I2cChannelFound = 1;
        }
        if (isOneOf(d, {"USB <-> NIM tuner B", "Varkendaler_Pro_TS2 B", "Varkendaler B"}) ||
            (d == "Varkendaler-Express B" && !link.ChannelBOpen)) {
            host.log(QStringLiteral("For TS, we can use this device"));
            link.DeviceIndexB = i;
            if (!link.ChannelBOpen)
                hw::OpenB(link);
            logHandleOf(host, link, i);
        }
        startup.ChannelsClosed = 0;
    }

    if (!startup.I2cChannelFound) {
        host.hideWindow();
        showMessage(QStringLiteral("Device already used, No Handle for the device, we quit"), MessageIcon::Error);
        return false;
    }
    return true;
}

void checkDriverVersion(StartupHost& host, hw::FtdiLink& link) {
    host.log(separatorDot());
    if (!d2xx::bridge().hasDriverVersion()) {
        // No driver of its own: name the libraries that drive the bridge instead.
        host.log(QStringLiteral("USB driver version: ") + QString::fromStdString(d2xx::bridge().versionText()));
        host.repaintWindow();
        return;
    }
    uint32_t version = 0;
    hw::FtGetDriverVersion(link, version);
    host.log(QStringLiteral("USB driver version: ") + formatBridgeVersion(version));
    // Warns only when both fields are low: 0x00010B00 (1.b) warns, while 0x00020800 does not,
    // because its major field is 2.
    if (((version >> 16) & 0xFF) < 2 && ((version >> 8) & 0xFF) < 0x0C)
        showMessage(QStringLiteral("FTDI USB driver too old!"), MessageIcon::Warning);
    host.repaintWindow();
}

bool setUpI2cMaster(StartupHost& host, hw::FtdiLink& link, StartupState& startup) {
    host.log(separatorX());
    host.log(header("I2C initialisation"));
    host.log(separatorDash());
    // The divisor is set before InitI2cMaster reads it; the second attempt comes after another 200
    // ms wait.
    link.I2cClockDivisor = 149;
    hw::DelayMicroseconds(200000);
    if (!hw::InitI2cMaster(link)) {
        hw::DelayMicroseconds(200000);
        if (!hw::InitI2cMaster(link)) {
            showMessage(QStringLiteral("I2C controler INIT FAILED"), MessageIcon::Error);
            return false;
        }
    }
    host.log(QStringLiteral("I2C controler INIT success"));
    hw::FtGetQueueStatusA(link);
    // Bytes still queued on channel A after the init are logged as an error but do not fail the
    // step.
    startup.MpsseQueueAtStart = link.QueueBytesA;
    host.log(startup.MpsseQueueAtStart != 0 ? QStringLiteral("ERROR _ MPSSE should be empty")
                                            : QStringLiteral("OK MPSSE is empty"));
    hw::DelayMicroseconds(30000);
    host.log(QStringLiteral("Init MPSSE I2C done!"));
    host.log(separatorX());
    return true;
}

void recogniseModelFlags(StartupHost& host, hw::ChipState& chips) {
    hw::FtdiLink& link = chips.link;
    const uint8_t acbus = hw::ReadGpioHigh(link);
    // The high GPIO byte is always read, while the low byte is read only if recogniseModel calls
    // the lambda.
    const hw::ModelFlags f = hw::recogniseModel(acbus, link.FtDescription, [&link] { return hw::ReadGpioLow(link); });
    chips.setModelFlags(f);
    host.log(QString::fromLatin1(hw::modelLogLine(f)));
    host.log(separatorX());
}

}  // namespace app
