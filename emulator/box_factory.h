#pragma once
// Builds the emulated box that VARKENDALE_BOX asks for.

#include "emulator/emulated_box.h"

#include <memory>
#include <string>

namespace emu {

// A box of this description with its chips and its channel-B source.
std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description);

// From the value of VARKENDALE_BOX: "emulated" or the path of a description file.
// Null with `error` set when the file cannot be used.
std::unique_ptr<EmulatedBox> makeEmulatedBoxFromSetting(const std::string& setting, std::string& error);

}  // namespace emu
