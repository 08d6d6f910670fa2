#pragma once
// Reads a whole file the emulated box is given (a description, a transport stream): only a
// regular file, and only up to a limit, so that a directory, /dev/zero or a huge file gives
// an error rather than an exception or an endless read.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace emu {

// False with `error` saying what is wrong with `path` (missing, not a regular file, larger
// than `limit` bytes, unreadable).
template <typename Bytes>
bool readWholeFile(const std::string& path, uint64_t limit, Bytes& bytes, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) {
        error = "cannot read " + path + ": " + ec.message();  // a loop of links, a folder that cannot be searched
        return false;
    }
    if (ec || !fs::exists(status)) {
        error = "cannot read " + path + ": no such file";
        return false;
    }
    if (fs::is_directory(status)) {
        error = path + " is a directory, not a file";
        return false;
    }
    if (!fs::is_regular_file(status)) {
        error = path + " is not a regular file";
        return false;
    }
    const uintmax_t size = fs::file_size(path, ec);
    if (ec) {
        error = "cannot read " + path + ": " + ec.message();
        return false;
    }
    if (size > limit) {
        error = path + " is larger than " + std::to_string(limit) + " bytes";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    bytes.resize(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

}  // namespace emu
