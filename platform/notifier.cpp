/*
 * Keeps the notifier in force in an atomic pointer that starts at a stderr printer; setNotifier
 * swaps in a replacement, with null restoring the printer, and returns the one it replaced.
 */
#include "platform/notifier.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class StderrNotifier : public Notifier {
public:
    void showMessage(const QString& text, MessageIcon) override {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
};

StderrNotifier defaultNotifier;
std::atomic<Notifier*> current{&defaultNotifier};

}  // namespace

Notifier& notifier() { return *current.load(); }

Notifier* setNotifier(Notifier* replacement) {
    return current.exchange(replacement ? replacement : &defaultNotifier);
}

}  // namespace platform
