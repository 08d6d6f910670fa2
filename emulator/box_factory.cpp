#include "emulator/box_factory.h"

#include "emulator/boards.h"
#include "emulator/ts_file_source.h"
#include "platform/clock.h"

namespace emu {

std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description) {
    auto box = std::make_unique<EmulatedBox>(description);
    populateBoard(*box);
    if (!description.tsFile.empty()) {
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
    return makeEmulatedBox(description);
}

}  // namespace emu
