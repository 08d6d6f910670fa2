// Remote tuning messages: any datagram in any search mode is received, and what is armed
// is applied by both layouts.
#include "reports/remote_message.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const int mode = data[0] % 3;
    const reports::LnbSupplyState lnb{(data[0] & 4) != 0, (data[0] >> 3) % 3};
    const std::string_view datagram(reinterpret_cast<const char*>(data + 1), size - 1);
    const reports::Reception r = reports::ReceiveMessage(datagram, mode);
    if (r.fieldCount > reports::MessageFieldCount)
        std::abort();
    if (r.verdict != reports::Reception::Accepted)
        return 0;
    reports::MessageInbox inbox;
    reports::ArmMessage(inbox, datagram, r);
    const auto steps = reports::ApplyPendingMessage(inbox, lnb);
    if (!steps || steps->empty() || inbox.MessagePending)
        std::abort();
    reports::ConfigureSoloStation(r.fields, lnb);
    return 0;
}
