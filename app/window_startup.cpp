// The start-up sequence of window creation, in its steps.

#include "app/main_window.h"
#include "app/expert_glue.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/quality_glue.h"
#include "platform/notifier.h"

#include <QCoreApplication>

bool TfrmMain::FormCreate(const QStringList& arguments) {
    QString message;
    startupState.SettingsFileName = app::chooseSettingsFile(arguments, &message);
    if (!message.isEmpty())
        platform::showMessage(message);

    display->initInterfaceColor();

    // The program's directory, as it is: paths keep their letter case here.
    startupState.ExeDir = startupState.CaptureDir = QCoreApplication::applicationDirPath();
    Memo1->clear();
    log(app::separatorX());
    startupState.ChannelsClosed = 1;

    if (!app::checkBridgeLibrary(*this, link))
        quitRequested_ = true;  // shut down once the loop runs; the steps go on meanwhile
    if (!app::openBridgeChannels(*this, link, startupState))
        return false;
    app::checkDriverVersion(*this, link);
    if (!app::setUpI2cMaster(*this, link, startupState))
        return false;
    app::recogniseModelFlags(*this, chips);
    if (!receiver::runModuleStartup(*this, chips, receiverState))
        return false;
    // The captions and the title naming the board; every settings load sets them again.
    display->LangueChangeGB();
    // Steps 14 to 22 run inside the module start-up above.
    // Step 23: picture animation, buffer text, symbol rate.
    // Step 24: settings (FullInitialisation).
    reportsGlue->readSettings();
    // Step 25: station list, demodulator mode, station buttons.
    // Step 26: Digole display.
    // Step 27: OLED display.
    expertGlue->startSmallDisplays();
    // Step 28: TS over UDP.
    // Step 29: TS forwarding switch.
    // Step 30: tuning-message receiver.
    reportsGlue->startMessageReceiver();
    // Step 31: codecs and PIDs.
    // Step 32: playback graph.
    // Step 33: constellation thread.
    if (auto* quality = dynamic_cast<app::QualityGlue*>(qualityDisplays.get()))
        quality->startConstellation();
    // Step 34: audio level, trace.
    // Step 35: automatic program detection.
    // Step 36: photo button; the splash is released.
    reportsGlue->disablePhotoButton();
    return true;
}
