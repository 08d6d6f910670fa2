#pragma once
// Files the program reads beside itself are found by name the way a Windows file system finds
// them: without regard to letter case. Paths are never lower-cased.

#include <QString>

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform {

// The regular file of this name (UTF-8) in the directory (empty: the current one): the exact name
// first, else the first in name order whose name matches once letter case is folded; none for an
// empty name or a missing directory.
std::optional<std::filesystem::path> findFileNoCase(const std::filesystem::path& directory, std::string_view name);
// The same with Qt's texts; empty where there is none.
QString findFileNoCase(const QString& directory, const QString& name);

// A text made fit to begin a file name of the current folder, here and on a Windows file system:
// each character no file name can hold (the path separators, control characters and NUL,
// : * ? " < > |) becomes '-', so the name never leaves the folder ("F6ABC/P" gives "F6ABC-P").
QString fileNamePart(const QString& text);

}  // namespace platform
