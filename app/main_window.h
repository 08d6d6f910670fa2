#pragma once
// The main window. Its methods are spread over the subsystem folders, one file per concern.

#include "app/startup.h"
#include "receiver/module_startup.h"

#include <QMainWindow>
#include <QStringList>

class QPlainTextEdit;

class TfrmMain : public QMainWindow, public app::StartupHost, public receiver::ModuleHost {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    // The start-up sequence of window creation; false when it ended the program.
    bool FormCreate(const QStringList& arguments);
    // True when the start-up asked the program to end as soon as its loop runs.
    bool quitRequested() const { return quitRequested_; }

    QPlainTextEdit* Memo1 = nullptr;

    // StartupHost, ModuleHost
    void log(const QString& line) override;
    void hideWindow() override;
    void repaintWindow() override;

private:
    bool quitRequested_ = false;
};

// The one main window.
inline TfrmMain* frmMain = nullptr;
