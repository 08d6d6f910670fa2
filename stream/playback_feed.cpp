// First implementation of the feed: no graph exists yet, so each call reports "No Graph"
// as Part 4.104 says. The real graph replaces this behind the same two calls.
#include "stream/playback_feed.h"

#include "platform/notifier.h"

namespace stream {

void UniversalSourceSetBuffer(uint32_t) {
    platform::showMessage(QStringLiteral("UniversalSourceSetBuffer \"No Graph\""));
}

void UniversalSourceSendData(const uint8_t*, uint32_t) {
    platform::showMessage(QStringLiteral("UniversalSourceSendData \"No Graph\""));
}

}  // namespace stream
