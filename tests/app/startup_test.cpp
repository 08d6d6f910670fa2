// The start-up of the bridge, on a table of emulated boxes.

#include "app/main_window.h"
#include "app/startup.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "hardware/model_flags.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

// Runs the program's start-up against an emulated box described by a short text, then checks the
// outcome: whether window creation succeeds, whether it asks to quit, which message boxes it
// raised and which lines it logged. runStartup isolates each run. A virtual clock, a recording
// notifier and an installed box live for the whole call. The window is created and destroyed in an
// inner scope, and the notifier's messages are read only after that, so anything raised while the
// window is torn down is counted too. The other tests call parts of the start-up directly: opening
// the bridge's two channels, recognising the model from pins and description, and choosing the
// settings file from the command line.
struct StartupRun {
    bool ok = false;
    bool quit = false;
    QStringList memo;
    QStringList messages;
};

// An empty description installs the box the first table case calls the default box. The clock,
// notifier and box are declared before the window, so they outlive it, because locals are
// destroyed in reverse order.
StartupRun runStartup(const std::string& description, const QStringList& arguments = {}) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::ScopedNotifier notifier;
    testsupport::InstalledBox box(testsupport::describedBox(description), testsupport::InstalledBox::FtErrors::Shown);

    StartupRun run;
    {
        // The inner scope destroys the window before the recorded messages are copied out.
        TfrmMain window;
        run.ok = window.FormCreate(arguments);
        run.quit = window.quitRequested();
        // Splitting on newlines makes each log line one entry, so the tests match whole lines with
        // contains rather than substrings.
        run.memo = window.Memo1->toPlainText().split('\n');
    }
    run.messages = notifier.recorder.messages();
    return run;
}

}  // namespace

// Each case gives the box's description lines ("key = value", separated by newlines), the expected
// result of FormCreate, the single message box expected (or none), and one line the log must hold.
// A run can succeed and still raise a message: the old-driver case returns true but shows its
// warning.
TEST(Startup, OutcomesOfEmulatedBoxes) {
    const struct {
        const char* name;
        const char* box;
        bool ok;
        const char* message;  // the one message box, or nullptr
        const char* memoLine;  // a line the memo must hold
    } cases[] = {
        {"default box", "", true, nullptr, "I2C controler INIT success"},
        {"no device", "devices = none", false, "No USB device", "No USB device"},
        {"only channel B", "device = Varkendaler B", false, "Device already used, No Handle for the device, we quit",
         "For TS, we can use this device"},
        {"channel A in use", "device = Varkendaler A, busy\ndevice = Varkendaler B", false,
         "Device already used, No Handle for the device, we quit", "For I2C, we can use this device"},
        {"unknown bridge", "device = Some Serial A", false, "Device already used, No Handle for the device, we quit",
         "device named: Some Serial A"},
        {"no channel B", "device = Varkendaler A", true, nullptr, "OK MPSSE is empty"},
        {"I2C set-up fails twice", "fault = unresponsive", false, "I2C controler INIT FAILED",
         "                    I2C initialisation                                "},
        {"old driver", "driver_version = 0x00010B00", true, "FTDI USB driver too old!", "USB driver version: 1.b.0"},
        {"unreadable description", "device = Varkendaler A\ndevice = Varkendaler B, unreadable", true, nullptr,
         "Device N° 2 is not available"},
        {"express bridge", "device = Varkendaler-Express A\ndevice = Varkendaler-Express B", true, nullptr,
         "For TS, we can use this device"},
        {"no module", "board = 0", false, "NIM not detected, we quit", "                        Varkendaler+ detected"},
        {"dual module on a basic bridge", "board = 5\nacbus = 0x00", false, "Hardware incompatible, we quit",
         "Serit FTS-43xx NIM detected"},
        {"dual module on a Pro bridge", "board = 5\nacbus = 0x00\ndevice = Varkendaler_Pro_TS2 A\n"
         "device = Varkendaler_Pro_TS2 B", true, nullptr, "                     VarkendalerPro detected"},
    };
    for (const auto& c : cases) {
        // Labels any failure inside the loop with the case's name.
        SCOPED_TRACE(c.name);
        const StartupRun run = runStartup(c.box);
        EXPECT_EQ(run.ok, c.ok);
        // A null message means no message box at all; otherwise exactly that one message and no
        // other.
        EXPECT_EQ(run.messages, c.message ? QStringList{c.message} : QStringList{});
        // On failure, prints the whole log so the missing line can be seen in context.
        EXPECT_TRUE(run.memo.contains(c.memoLine)) << run.memo.join('\n').toStdString();
    }
}

// Without the library, FormCreate still returns true but requests a quit. Two messages are
// recorded, in order: the bridge's own error, then the start-up's.
TEST(Startup, MissingLibraryEndsTheProgramOnceItsLoopRuns) {
    const StartupRun run = runStartup("library_version = none");
    EXPECT_TRUE(run.ok);
    EXPECT_TRUE(run.quit);
    // The bridge's own dialog is still on at that point, then the start-up's message.
    EXPECT_EQ(run.messages, (QStringList{"FT_GetLibraryVersion - Other error ...", "Driver FTDI or DLL not found"}));
}

// The handles logged for the two devices, 10816 and 10817, are 0x2A40 and 0x2A40 + 1, the same
// base the two-bridge test checks.
TEST(Startup, LogOfTheDefaultBox) {
    const StartupRun run = runStartup("");
    const QStringList expected{
        QString(70, 'x'),
        "DLL version: 3.2.16",
        QString(70, 'x'),
        "                    USB channels detection                                ",
        QString(70, '-'),
        "we have found 2 device(s)",
        QString(44, '.'),
        "device 0:",
        "device named: Varkendaler A",
        "For I2C, we can use this device",
        "OK, we will use it with Handle: 10816",
        QString(44, '.'),
        "device 1:",
        "device named: Varkendaler B",
        "we will not use it",
        "For TS, we can use this device",
        "OK, we will use it with Handle: 10817",
        QString(44, '.'),
        "USB driver version: 2.12.28",
        QString(70, 'x'),
        "                    I2C initialisation                                ",
        QString(70, '-'),
        "I2C controler INIT success",
        "OK MPSSE is empty",
        "Init MPSSE I2C done!",
        QString(70, 'x'),
        "                        Varkendaler+ detected",
        QString(70, 'x'),
        "             ------ NIM and Demodulator detection  ------",
        "STV0910 Identification correct : chip_ident($5), release($1).",
        "writing test OK:255",
        "Serit FTS-43xx NIM detected",
        "initializing STV0903STV/0913/0910",
        "STV0910 init OK",
        QString(70, 'x'),
        "                 ------ Synthesizer detection ------",
        "Synthesizer found by reading in  a register 0",
        "STV6120 init OK",
        QString(70, 'x'),
        "           ------ LNA booster detection ------",
        "LNA not found ",
    };
    // The bring-up's part of the log; the later steps (UDP, graph, settings) add their own lines.
    EXPECT_EQ(run.memo.mid(0, expected.size()), expected);
    // Step 30 in the private namespace, where the loopback is the only interface.
    EXPECT_TRUE(run.memo.contains("No Config_Messages IP Interface found!"));
}

// With four devices listed as A, B, A, B (indices 0 to 3), channel A is taken from index 2, the
// last A, and channel B from index 1, the first B. The expected handles show each handle is 0x2A40
// plus the device index.
TEST(Startup, TwoBridgesTakeTheLastChannelAAndTheFirstChannelB) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::ScopedNotifier notifier;
    testsupport::InstalledBox box(testsupport::describedBox(
        "device = Varkendaler A\ndevice = Varkendaler B\ndevice = Varkendaler A\ndevice = Varkendaler B"),
                                  testsupport::InstalledBox::FtErrors::Shown);
    // A host that discards the log and ignores the window calls, so openBridgeChannels runs
    // without a window.
    struct Log : app::StartupHost {
        void log(const QString&) override {}
        void hideWindow() override {}
        void repaintWindow() override {}
    } host;
    hw::FtdiLink& link = box.link;
    app::StartupState startup;
    // ASSERT stops the test here, because the fields checked below mean nothing if opening failed.
    ASSERT_TRUE(app::openBridgeChannels(host, link, startup));
    EXPECT_EQ(link.DeviceIndexA, 2u);
    EXPECT_EQ(link.FtHandleA, 0x2A40u + 2);
    EXPECT_EQ(link.FtHandleB, 0x2A40u + 1);
    EXPECT_EQ(startup.I2cChannelFound, 1);
    EXPECT_EQ(startup.ChannelsClosed, 0);
}

// recogniseModel gets the ACBUS byte, the description, and a callback that reads ADBUS. The
// callback is counted so the test can check that ADBUS is read only when the description marks a
// Pro board. In the cases, ACBUS 0x04 gives plus and 0x0C does not, and 0x00 with a Pro
// description gives pro. The lower-cased description in the last case is not recognised as named,
// so it falls to the basic line.
TEST(Startup, ModelFlagsFromPinsAndDescription) {
    const struct {
        uint8_t acbus;
        const char* description;
        bool adbus7;
        bool plus, named, pro, pro2;
        const char* line;
    } cases[] = {
        {0x04, "Varkendaler B", true, true, true, false, false, "                        Varkendaler+ detected"},
        {0x0C, "Varkendaler B", true, false, true, false, false, "                        Varkendaler detected"},
        {0x00, "Varkendaler_Pro_TS2 B", true, false, false, true, false, "                     VarkendalerPro detected"},
        {0x00, "Varkendaler_Pro_TS2 B", false, false, false, true, true, "                     VarkendalerPro2 detected"},
        {0x00, "Varkendaler B", false, false, false, false, false, "                     Varkendaler basic detected"},
        {0x04, "USB <-> NIM tuner B", true, true, false, false, false, "                        Varkendaler+ detected"},
        {0x0C, "varkendaler B", true, false, false, false, false, "                     Varkendaler basic detected"},
    };
    for (const auto& c : cases) {
        int adbusReads = 0;
        const hw::ModelFlags f = hw::recogniseModel(c.acbus, c.description, [&] {
            ++adbusReads;
            // The two returned values differ only in bit 7: 0xFF has it set and 0x7F has it clear.
            // A Pro description with bit 7 clear yields pro2.
            return uint8_t(c.adbus7 ? 0xFF : 0x7F);
        });
        SCOPED_TRACE(std::string(c.description) + " acbus " + std::to_string(c.acbus));
        EXPECT_EQ(f.plus, c.plus);
        EXPECT_EQ(f.named, c.named);
        EXPECT_EQ(f.pro, c.pro);
        EXPECT_EQ(f.pro2, c.pro2);
        // ADBUS is read exactly once for a Pro board and never otherwise.
        EXPECT_EQ(adbusReads, c.pro ? 1 : 0);
        EXPECT_STREQ(hw::modelLogLine(f), c.line);
    }
}

// With no argument, the default file name is used. One accepted argument is used as given, even
// without ".ini". A rejected argument (different case, or an unrelated name) falls back to the
// default and writes a message. Two arguments give the default with no message.
TEST(Startup, SettingsFileFromTheCommandLine) {
    const struct {
        QStringList args;
        const char* file;
        const char* message;
    } cases[] = {
        {{}, "varkendaleConfig.ini", ""},
        {{"varkendaleConfigB.ini"}, "varkendaleConfigB.ini", ""},
        {{"varkendaleConfig"}, "varkendaleConfig", ""},
        {{"VarkendaleConfig.ini"}, "varkendaleConfig.ini", "parameter no conform: (VarkendaleConfig)"},
        {{"short.ini"}, "varkendaleConfig.ini", "parameter no conform: (short.ini)"},
        {{"varkendaleConfigB.ini", "x"}, "varkendaleConfig.ini", ""},
    };
    for (const auto& c : cases) {
        QString message;
        // The message is an out-parameter. It stays empty whenever no complaint is made, which the
        // next check relies on.
        EXPECT_EQ(app::chooseSettingsFile(c.args, &message), QString(c.file)) << c.args.join(' ').toStdString();
        EXPECT_EQ(message, QString(c.message));
    }
}
