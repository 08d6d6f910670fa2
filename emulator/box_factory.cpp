#include "emulator/box_factory.h"

#include "emulator/boards.h"
#include "emulator/carrier_streams.h"
#include "emulator/signal_model.h"
#include "emulator/ts_file_source.h"
#include "platform/clock.h"

#include <algorithm>

namespace emu {

namespace {

bool carriesStreams(const BoxDescription& d) {
    return std::any_of(d.carriers.begin(), d.carriers.end(), [](const Carrier& c) { return !c.tsFile.empty(); });
}

}  // namespace

std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description) {
    auto box = std::make_unique<EmulatedBox>(description);
    populateBoard(*box);
    DemodulatorModel* demod = demodulatorOf(*box);
    if (carriesStreams(description) && demod && demod->signal()) {
        // The carriers' streams take channel B; a box-wide ts_file then plays no part.
        std::string error;
        if (auto streams = CarrierStreams::make(demod->signalShared(), platform::clock().nowMicroseconds(), error))
            box->setChannelBSource(std::move(streams));
    } else if (!description.tsFile.empty()) {
        std::string error;
        const uint64_t rate = description.tsRate ? description.tsRate : DefaultTsRate;
        if (auto source = TsFileSource::fromFile(description.tsFile, rate, platform::clock().nowMicroseconds(), error))
            box->setChannelBSource(std::move(source));
    }
    return box;
}

std::unique_ptr<EmulatedBox> makeEmulatedBoxFromSetting(const std::string& setting, std::string& error) {
    if (setting == "emulated")
        return makeEmulatedBox(defaultBox());
    BoxDescription description;
    if (!loadBoxDescription(setting, description, error))
        return nullptr;
    if (!checkChipKeys(description, error)) {
        error = setting + ": " + error;
        return nullptr;
    }
    if (!description.tsFile.empty() && !TsFileSource::fromFile(description.tsFile, 1, 0, error))
        return nullptr;
    for (const Carrier& c : description.carriers) {
        if (!c.tsFile.empty() && !TsFileSource::fromFile(c.tsFile, 1, 0, error)) {
            error = setting + ": line " + std::to_string(c.line) + ": " + error;
            return nullptr;
        }
    }
    return makeEmulatedBox(description);
}

}  // namespace emu
