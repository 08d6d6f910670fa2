#include "emulator/box_factory.h"

#include "emulator/boards.h"

namespace emu {

std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description) {
    auto box = std::make_unique<EmulatedBox>(description);
    populateBoard(*box);
    return box;
}

std::unique_ptr<EmulatedBox> makeEmulatedBoxFromSetting(const std::string& setting, std::string& error) {
    if (setting == "emulated")
        return makeEmulatedBox(defaultBox());
    BoxDescription description;
    if (!loadBoxDescription(setting, description, error))
        return nullptr;
    return makeEmulatedBox(description);
}

}  // namespace emu
