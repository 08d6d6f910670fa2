#pragma once
// The box description files shipped in emulator/boxes, found from the source tree.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string boxFilePath(const std::string& name) {
    const char* source = std::getenv("VARKENDALE_SOURCE");
    const std::filesystem::path root =
        source ? std::filesystem::path(source) : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
    return (root / "emulator" / "boxes" / name).string();
}

// The text of one of those files.
inline std::string boxFileText(const std::string& name) {
    std::ifstream in(boxFilePath(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
