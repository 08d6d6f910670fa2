/*
 * Finds a file by name regardless of letter case, and turns text into a piece of a file name. The
 * exact name is tried first, then the directory is scanned comparing Qt case-folded names. Among
 * several matches the least in path order wins, so the answer does not depend on directory order.
 */
#include "platform/file_names.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

namespace fs = std::filesystem;

std::optional<fs::path> findFileNoCase(const fs::path& directory, std::string_view name) {
    if (name.empty())
        return std::nullopt;
    std::error_code ec;
    const fs::path exact = directory / fs::path(name);
    // The error code keeps a failing check from throwing; it just falls through to the scan.
    if (fs::is_regular_file(exact, ec))
        return exact;
    const QString wanted = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toCaseFolded();
    std::vector<fs::path> matches;
    // An empty path cannot be iterated, but matches keep the empty prefix, so a relative request
    // gives a relative answer.
    const fs::path where = directory.empty() ? fs::path(".") : directory;
    // An error opening or advancing ends the scan, keeping what matched so far.
    for (fs::directory_iterator it(where, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path entry = it->path().filename();
        std::error_code entryError;
        if (it->is_regular_file(entryError) && QString::fromStdString(entry.string()).toCaseFolded() == wanted)
            matches.push_back(directory / entry);
    }
    if (matches.empty())
        return std::nullopt;
    // For "DATA.txt", both "Data.TXT" and "data.txt" match; "Data.TXT" is returned, as 'D' sorts
    // before 'd'.
    return *std::min_element(matches.begin(), matches.end());
}

QString findFileNoCase(const QString& directory, const QString& name) {
    // toStdString gives UTF-8, the encoding the path overload expects for the name.
    const auto found = findFileNoCase(fs::path(directory.toStdString()), name.toStdString());
    return found ? QString::fromStdString(found->string()) : QString();
}

QString fileNamePart(const QString& text) {
    QString part = text;
    // Characters are replaced in place, so the length never changes.
    for (QChar& c : part)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('-');
    return part;
}

}  // namespace platform
