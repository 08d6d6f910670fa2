#pragma once
// The program's notifier: a modal message box on the GUI thread; the text goes to stderr
// where nobody could answer a dialog (off the GUI thread, or without a screen).

#include "platform/notifier.h"

namespace controls {

class MessageBoxNotifier : public platform::Notifier {
public:
    void showMessage(const QString& text, platform::MessageIcon icon) override;
};

}  // namespace controls
