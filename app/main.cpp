// Program entry: the application, the main window and its start-up, the message loop.

#include "app/box_selection.h"
#include "app/main_window.h"
#include "app/ui_dump.h"
#include "controls/message_box_notifier.h"
#include "hardware/transfer_trace.h"
#include "platform/d2xx.h"
#include "platform/notifier.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkendale"));
    // The box goes before the application does (an emulated one saves its displays' pictures).
    struct BridgeRemoval {
        ~BridgeRemoval() { d2xx::setBridge(nullptr); }
    } bridgeRemoval;
    controls::MessageBoxNotifier messageBoxes;
    platform::setNotifier(&messageBoxes);

    QString error;
    if (!app::installBridge(qEnvironmentVariable("VARKENDALE_BOX"), error)) {
        platform::showMessage(QStringLiteral("Receiver box: ") + error, platform::MessageIcon::Error);
        return 1;
    }
    std::string traceError;
    if (!hw::openChannelATraceFromEnvironment(traceError)) {
        platform::showMessage(QString::fromStdString(traceError), platform::MessageIcon::Error);
        return 1;
    }

    TfrmMain window;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!window.FormCreate(arguments))
        return 1;
    // The window dump, once a second and at exit, when asked for.
    std::unique_ptr<app::UiDumpWriter> dump;
    if (const QString path = app::UiDumpWriter::pathFromEnvironment(); !path.isEmpty()) {
        dump = std::make_unique<app::UiDumpWriter>(path, [&window] {
            return app::buildUiDump(window, window.dumpState());
        });
        QObject::connect(&application, &QCoreApplication::aboutToQuit, dump.get(), &app::UiDumpWriter::writeNow);
    }
    if (window.quitRequested()) {
        QTimer::singleShot(0, [] { QApplication::exit(1); });
    } else {
        window.show();
        // For checks from outside: the Quit button pressed after so many seconds.
        bool ok = false;
        const double quitAfter = qEnvironmentVariable("VARKENDALE_QUIT_AFTER").toDouble(&ok);
        if (ok && quitAfter >= 0)
            QTimer::singleShot(int(quitAfter * 1000), &window, &TfrmMain::btnExitClick);
    }
    return application.exec();
}
