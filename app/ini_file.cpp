/*
 * Reads settings files of sections and key = value lines into a two-level map keyed by case-folded
 * names, and supplies the text helpers the reader and its callers share. load reads the whole file
 * into memory and hands the bytes to parse. parse walks them line by line, converts any line that
 * is not valid UTF-8 from Windows-1252, and fills sections_. find folds the caller's names the
 * same way, so readString and hasKey match in any letter case. parseInteger and parseDecimal check
 * their text strictly and give no value rather than a partial number.
 */
#include "app/ini_file.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

namespace app {
namespace {

constexpr std::string_view kBlanks = " \t";

// A line of only blanks gives the empty view; otherwise a last non-blank surely exists, so "last -
// first + 1" never wraps. For "  a b\t" the result is "a b".
std::string_view trim(std::string_view s) {
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// One pair of matching quotes around the whole value.
std::string_view unquote(std::string_view s) {
    // The quote must be the same character at both ends: 'x' gives x, while a mismatched pair or a
    // lone quote stays as it is.
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front())
        return s.substr(1, s.size() - 2);
    return s;
}

// A continuation byte has the bit pattern 10xxxxxx.
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(std::string_view s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t length = 0;
        uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        }
        // Lead bytes 0xC0 and 0xC1 could only start overlong two-byte forms, so the two-byte range
        // starts at 0xC2; 0xF4 is the last lead byte that can reach U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is invalid.
        if (s.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            const auto d = static_cast<unsigned char>(s[i + k]);
            if (!isContinuation(d))
                return false;
            cp = cp << 6 | (d & 0x3F);
        }
        // The lead-byte ranges alone still let some overlong, surrogate and too-large forms
        // through, so the decoded value is checked: ED A0 80 decodes to 0xD800, a surrogate, and
        // is rejected.
        if ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// Windows-1252 at 0x80 .. 0x9F; the five unassigned bytes keep their C1 code points.
constexpr std::array<uint16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one code point as one to three bytes; the only caller passes single bytes or table
// entries, all below 0x10000, so no four-byte form is needed.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Each byte becomes one code point: bytes below 0x80 and from 0xA0 up stand for themselves (0xE9
// becomes C3 A9), bytes 0x80 to 0x9F come from the table. Output can reach three times the input,
// so the reservation is only a first size.
std::string fromWindows1252(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

}  // namespace

// Valid text is copied unchanged, so text already in UTF-8 is never converted a second time.
std::string toUtf8(std::string_view bytes) { return isValidUtf8(bytes) ? std::string(bytes) : fromWindows1252(bytes); }

std::string foldCase(std::string_view utf8) {
    std::string out(utf8);
    // Only ASCII capitals and the byte after a 0xC3 lead are changed; continuation bytes of other
    // characters are at least 0x80 and never pass the ASCII test.
    for (size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        if (c >= 'A' && c <= 'Z') {
            out[i] = static_cast<char>(c + 0x20);
        } else if (c == 0xC3 && i + 1 < out.size()) {
            // U+00C0 .. U+00DE but the multiplication sign U+00D7
            const auto d = static_cast<unsigned char>(out[i + 1]);
            // Adding 0x20 to the second byte moves U+00C0..U+00DE onto U+00E0..U+00FE: C3 89
            // becomes C3 A9.
            if (d >= 0x80 && d <= 0x9E && d != 0x97)
                out[i + 1] = static_cast<char>(d + 0x20);
            // The second byte is skipped whether or not it changed, so it is never read as a lead
            // byte.
            ++i;
        }
    }
    return out;
}

// is_regular_file with an error code does not throw; a missing path, a directory or a failed open
// all give an empty IniFile, whose lookups return the caller's defaults.
IniFile IniFile::load(const std::filesystem::path& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return {};
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return parse(bytes.str());
}

IniFile IniFile::parse(std::string_view bytes) {
    IniFile ini;
    // Only a mark at the very start of the data is skipped.
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    // Keys are read into the section of the last header; none before the first header or
    // after a header without its closing bracket.
    Keys* section = nullptr;
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t end = bytes.find_first_of("\r\n", pos);
        if (end == std::string_view::npos)
            end = bytes.size();
        std::string_view line = bytes.substr(pos, end - pos);
        // A CRLF pair counts as one line end, a lone CR or LF as one. On a last line without an
        // end, end equals the size, substr there gives an empty view and pos passes the size,
        // ending the loop.
        pos = end + (bytes.substr(end, 2) == "\r\n" ? 2 : 1);
        std::string converted;
        // The check is per line, so a file mixing UTF-8 and Windows-1252 lines still reads;
        // converted keeps the new text alive while line points into it.
        if (!isValidUtf8(line)) {
            converted = fromWindows1252(line);
            line = converted;
        }

        const std::string_view text = trim(line);
        if (text.empty() || text.front() == ';')
            continue;
        // Text after the closing bracket is ignored. A header seen again adds to the same section,
        // because operator[] finds the existing entry; "[ Main ]" and "[MAIN]" both name the
        // section main.
        if (text.front() == '[') {
            const size_t close = text.find(']');
            section =
                close == std::string_view::npos ? nullptr : &ini.sections_[foldCase(trim(text.substr(1, close - 1)))];
            continue;
        }
        // The first '=' splits the line, so a value may itself contain '='.
        const size_t equals = text.find('=');
        if (!section || equals == std::string_view::npos)
            continue;
        const std::string_view name = trim(text.substr(0, equals));
        // try_emplace leaves an existing key untouched, which makes the first of two equal keys
        // count; a line with an empty name is dropped.
        if (!name.empty())
            section->try_emplace(foldCase(name), unquote(trim(text.substr(equals + 1))));
    }
    return ini;
}

const std::string* IniFile::find(std::string_view section, std::string_view key) const {
    // The caller's names pass through toUtf8 and foldCase as the file's did, so a name given in
    // Windows-1252 or in another case still matches.
    const auto s = sections_.find(foldCase(toUtf8(section)));
    if (s == sections_.end())
        return nullptr;
    const auto k = s->second.find(foldCase(toUtf8(key)));
    return k == s->second.end() ? nullptr : &k->second;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view defaultValue) const {
    const std::string* value = find(section, key);
    return value ? *value : std::string(defaultValue);
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const { return find(section, key) != nullptr; }

std::optional<int32_t> parseInteger(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return std::nullopt;
    text.remove_prefix(first);
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // A sign without digits is rejected; trailing blanks are rejected too, since a blank fails the
    // digit test below.
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        // Capping the running value at 2^31 keeps it from overflowing while the negative limit
        // still fits: "-2147483648" passes, and "2147483648" passes here but is turned away by the
        // check after the sign.
        if (value > int64_t(INT32_MAX) + 1)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::optional<double> parseDecimal(std::string_view text) {
    text = trim(text);
    // [sign] digits [. [digits]] or [sign] . digits, then [e [sign] digits]
    size_t i = !text.empty() && (text.front() == '+' || text.front() == '-') ? 1 : 0;
    const auto digits = [&] {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    // The grammar is checked by hand before from_chars so that forms from_chars would take, such
    // as inf or nan, are refused. "1.", ".5" and "2e-3" pass; "." has no mantissa digits and "1e"
    // no exponent digits.
    size_t mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // from_chars does not take a leading '+', so it is dropped once the grammar has been checked.
    if (text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    // from_chars ignores the locale, so the point is the separator everywhere; a value beyond
    // double's range gives an error and so no value.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace app
