#pragma once
// Settings files in the form written for the Windows profile functions, read only:
//   [Section]
//   Key = value
// Section and key names match in any letter case; a missing file, section or key gives the
// caller's default, a key with an empty value the empty text. Names and values are trimmed
// of blanks and tabs, and a value loses one pair of surrounding quotes. A line is a comment
// when it starts with ';'; '=' alone separates key and value; of a key given twice the
// first counts. Lines end in LF, CRLF or CR; a UTF-8 byte-order mark is skipped, and a line
// that is not valid UTF-8 is read as Windows-1252. Values come back in UTF-8.
//
// Plain C++ without Qt, so that the reader can be fuzzed on its own.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace app {

class IniFile {
public:
    IniFile() = default;
    // The file's contents; a missing or unreadable file reads as an empty one.
    static IniFile load(const std::filesystem::path& path);
    static IniFile parse(std::string_view bytes);

    std::string readString(std::string_view section, std::string_view key, std::string_view defaultValue) const;
    bool hasKey(std::string_view section, std::string_view key) const;

private:
    const std::string* find(std::string_view section, std::string_view key) const;

    // Values by folded key name, sections by folded section name.
    using Keys = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, Keys, std::less<>> sections_;
};

// A whole decimal integer: leading blanks, an optional sign and digits, within 32 bits.
std::optional<int32_t> parseInteger(std::string_view text);
// A whole decimal number with a point as separator and an optional exponent, whatever the
// locale; surrounding blanks allowed, no infinities or NaN.
std::optional<double> parseDecimal(std::string_view text);

// Text in UTF-8: as it is when it is valid UTF-8, else read as Windows-1252.
std::string toUtf8(std::string_view bytes);
// Letter case folded for comparing names: ASCII and the Latin-1 letters of UTF-8 text.
std::string foldCase(std::string_view utf8);

}  // namespace app
