#include "app/main_window.h"

#include "platform/notifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Varkendale"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    Memo1 = new QPlainTextEdit(central);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    layout->addWidget(Memo1);
    setCentralWidget(central);
    resize(900, 600);
}

TfrmMain::~TfrmMain() {
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::log(const QString& line) { Memo1->appendPlainText(line); }

void TfrmMain::hideWindow() {
    resize(0, 0);
    hide();
}

void TfrmMain::repaintWindow() {
    if (isVisible())
        repaint();
}

bool TfrmMain::FormCreate(const QStringList& arguments) {
    QString message;
    app::SettingsFileName = app::chooseSettingsFile(arguments, &message);
    if (!message.isEmpty())
        platform::showMessage(message);

    // The program's directory, as it is: paths keep their letter case here.
    app::ExeDir = app::CaptureDir = QCoreApplication::applicationDirPath();
    Memo1->clear();
    log(app::separatorX());
    app::ChannelsClosed = 1;

    if (!app::checkBridgeLibrary(*this))
        quitRequested_ = true;  // shut down once the loop runs; the steps go on meanwhile
    if (!app::openBridgeChannels(*this))
        return false;
    app::checkDriverVersion(*this);
    if (!app::setUpI2cMaster(*this))
        return false;
    app::recogniseModelFlags(*this);
    if (!receiver::runModuleStartup(*this))
        return false;
    return true;
}
