#pragma once
// Modal message boxes go through one notifier, so tests replace it and never block.

#include <QString>
#include <functional>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error };

class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void showMessage(const QString& text, MessageIcon icon) = 0;
};

// The notifier in force: a modal message box by default.
Notifier& notifier();
// Replaces the notifier (nullptr restores the default); returns the previous one.
Notifier* setNotifier(Notifier* replacement);

inline void showMessage(const QString& text, MessageIcon icon = MessageIcon::None) {
    notifier().showMessage(text, icon);
}

}  // namespace platform
