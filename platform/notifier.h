#pragma once
// Modal message boxes go through one notifier, so tests replace it and never block. The
// program installs the message boxes of the widgets (controls/message_box_notifier.h);
// until then, and where none is installed, the texts go to stderr.

#include <QString>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error };

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void showMessage(const QString& text, MessageIcon icon) = 0;
};

// The notifier in force.
Notifier& notifier();
// Replaces the notifier (nullptr restores the default, stderr); returns the previous one.
Notifier* setNotifier(Notifier* replacement);

inline void showMessage(const QString& text, MessageIcon icon = MessageIcon::None) {
    notifier().showMessage(text, icon);
}

}  // namespace platform
