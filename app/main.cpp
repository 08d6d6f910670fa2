// Program entry: the application, the main window and its start-up, the message loop.

#include "app/box_selection.h"
#include "app/main_window.h"
#include "platform/notifier.h"

#include <QApplication>
#include <QTimer>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Varkendale"));

    QString error;
    if (!app::installBridge(qEnvironmentVariable("VARKENDALE_BOX"), error)) {
        platform::showMessage(QStringLiteral("Receiver box: ") + error, platform::MessageIcon::Error);
        return 1;
    }

    TfrmMain window;
    frmMain = &window;
    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    if (!window.FormCreate(arguments))
        return 1;
    if (window.quitRequested()) {
        QTimer::singleShot(0, [] { QApplication::exit(1); });
    } else {
        window.show();
    }
    return application.exec();
}
