#pragma once
// Builds the emulated box that VARKENDALE_BOX asks for.

#include "emulator/emulated_box.h"

#include <memory>
#include <string>
#include <string_view>

namespace emu {

// A box of this description with its chips and its channel-B source.
std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description);

// From the value of VARKENDALE_BOX: "emulated" (the built-in scene, its streams beside the
// program; one that is missing leaves its carrier without a stream, with a line on stderr) or
// the path of a description file, whose streams are taken from beside it or else from beside
// the program. Null with `error` set when the file cannot be used.
std::unique_ptr<EmulatedBox> makeEmulatedBoxFromSetting(const std::string& setting, std::string& error);

// The text of the built-in box's description (emulator/boxes/scene.box).
std::string_view builtInSceneDescription();

// The folder of the running program.
std::string programDirectory();

}  // namespace emu
