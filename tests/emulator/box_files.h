#pragma once
// The box description files shipped in emulator/boxes, found from the source tree.

#include <cstdlib>
#include <filesystem>
#include <string>

inline std::string boxFilePath(const std::string& name) {
    const char* source = std::getenv("VARKENDALE_SOURCE");
    const std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    return (root / "emulator" / "boxes" / name).string();
}
