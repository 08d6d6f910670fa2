#include "app/startup.h"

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

QString formatBridgeVersion(uint32_t v) {
    return QString::asprintf("%x.%x.%x", (v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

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

bool checkBridgeLibrary(StartupHost& host) {
    uint32_t version = 0;
    if (hw::FtGetLibraryVersion(version) == 0) {
        host.log(QStringLiteral("DLL version: ") + formatBridgeVersion(version));
        host.repaintWindow();
        return true;
    }
    host.hideWindow();
    showMessage(QStringLiteral("Driver FTDI or DLL not found"), MessageIcon::Error);
    return false;
}

static bool isOneOf(const std::string& d, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (d == n)
            return true;
    return false;
}

static void logHandleOf(StartupHost& host, uint32_t index) {
    hw::FtCreateDeviceInfoList();
    hw::FtGetDeviceInfoDetail(index);
    const uint32_t handle = hw::DeviceInfo.DeviceHandle;
    host.log(handle != 0 ? QStringLiteral("OK, we will use it with Handle: ") + QString::number(handle)
                         : QStringLiteral("we will not use it"));
}

bool openBridgeChannels(StartupHost& host) {
    host.log(separatorX());
    host.log(header("USB channels detection"));
    host.log(separatorDash());
    hw::GetFTDeviceCount();
    I2cChannelFound = 0;
    if (hw::FtDeviceCount == 0) {
        host.log(QStringLiteral("No USB device"));
        host.hideWindow();
        showMessage(QStringLiteral("No USB device"), MessageIcon::Error);
        return false;
    }
    hw::ShowFtErrors = 0;
    const uint32_t count = hw::FtDeviceCount;
    host.log(QStringLiteral("we have found ") + QString::number(count) + QStringLiteral(" device(s)"));

    for (uint32_t i = 0; i < count; ++i) {
        host.log(separatorDot());
        host.log(QStringLiteral("device ") + QString::number(i) + QStringLiteral(":"));
        if (hw::GetFTDeviceDescription(i) != 0) {
            host.log(QString::asprintf("Device N° %d is not available", int(i + 1)));
            continue;
        }
        const std::string d = hw::FtDescription;
        host.log(QStringLiteral("device named: ") + QString::fromStdString(d));
        if (isOneOf(d, {"USB <-> NIM tuner A", "Varkendaler_Pro_TS2 A", "Varkendaler A"}) ||
            (d == "Varkendaler-Express A" && !hw::ChannelAOpen)) {
            host.log(QStringLiteral("For I2C, we can use this device"));
            hw::DeviceIndexA = i;
            hw::OpenA();
        }
        if (hw::ChannelAOpen) {
            logHandleOf(host, i);
            I2cChannelFound = 1;
        }
        if (isOneOf(d, {"USB <-> NIM tuner B", "Varkendaler_Pro_TS2 B", "Varkendaler B"}) ||
            (d == "Varkendaler-Express B" && !hw::ChannelBOpen)) {
            host.log(QStringLiteral("For TS, we can use this device"));
            hw::DeviceIndexB = i;
            if (!hw::ChannelBOpen)
                hw::OpenB();
            logHandleOf(host, i);
        }
        ChannelsClosed = 0;
    }

    if (!I2cChannelFound) {
        host.hideWindow();
        showMessage(QStringLiteral("Device already used, No Handle for the device, we quit"), MessageIcon::Error);
        return false;
    }
    return true;
}

void checkDriverVersion(StartupHost& host) {
    host.log(separatorDot());
    if (!d2xx::bridge().hasDriverVersion()) {
        // No driver of its own: name the libraries that drive the bridge instead.
        host.log(QStringLiteral("USB driver version: ") + QString::fromStdString(d2xx::bridge().versionText()));
        host.repaintWindow();
        return;
    }
    uint32_t version = 0;
    hw::FtGetDriverVersion(version);
    host.log(QStringLiteral("USB driver version: ") + formatBridgeVersion(version));
    if (((version >> 16) & 0xFF) < 2 && ((version >> 8) & 0xFF) < 0x0C)
        showMessage(QStringLiteral("FTDI USB driver too old!"), MessageIcon::Warning);
    host.repaintWindow();
}

bool setUpI2cMaster(StartupHost& host) {
    host.log(separatorX());
    host.log(header("I2C initialisation"));
    host.log(separatorDash());
    hw::I2cClockDivisor = 149;
    hw::DelayMicroseconds(200000);
    if (!hw::InitI2cMaster()) {
        hw::DelayMicroseconds(200000);
        if (!hw::InitI2cMaster()) {
            showMessage(QStringLiteral("I2C controler INIT FAILED"), MessageIcon::Error);
            return false;
        }
    }
    host.log(QStringLiteral("I2C controler INIT success"));
    hw::FtGetQueueStatusA();
    MpsseQueueAtStart = hw::QueueBytesA;
    host.log(MpsseQueueAtStart != 0 ? QStringLiteral("ERROR _ MPSSE should be empty")
                                    : QStringLiteral("OK MPSSE is empty"));
    hw::DelayMicroseconds(30000);
    host.log(QStringLiteral("Init MPSSE I2C done!"));
    host.log(separatorX());
    return true;
}

void recogniseModelFlags(StartupHost& host) {
    const uint8_t acbus = hw::ReadGpioHigh();
    const hw::ModelFlags f = hw::recogniseModel(acbus, hw::FtDescription, [] { return hw::ReadGpioLow(); });
    hw::ModelPlus = f.plus;
    hw::ModelNamed = f.named;
    hw::ModelPro = f.pro;
    if (f.pro2)
        hw::ModelPro2 = 1;
    host.log(QString::fromLatin1(hw::modelLogLine(f)));
    host.log(separatorX());
}

}  // namespace app
