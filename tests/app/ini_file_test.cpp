// The settings-file reader: names in any letter case, defaults, trimming and quotes,
// comments, duplicates, line ends, encodings, damaged files and numbers.

#include "app/ini_file.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <clocale>
#include <fstream>

using app::IniFile;

namespace {

// One lookup case. expected is what readString returns when given "<default>" as its default, so a
// key that is not found shows up as that text.
struct Lookup {
    const char* what;
    std::string file;
    const char* section;
    const char* key;
    const char* expected;  // with the default "<default>"
};

// Parses each case from memory; the what text names the case that failed.
void expectLookups(const std::vector<Lookup>& cases) {
    for (const auto& c : cases)
        EXPECT_EQ(IniFile::parse(c.file).readString(c.section, c.key, "<default>"), c.expected) << c.what;
}

// Binary mode writes the bytes unchanged, with no line-end translation, so the CRLF and BOM bytes
// reach the reader exactly as given.
void writeFile(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

}  // namespace

TEST(IniFile, NamesDefaultsAndValues) {
    // Section and key names match in any letter case, including Latin-1 letters. Values are
    // trimmed of blanks and tabs, and one matching pair of outer quotes is removed. ';' starts a
    // comment only at the beginning of a line, after blanks; '#' never does. The first '=' splits
    // name from value. The first of two duplicate keys wins, while a repeated section header adds
    // its new keys. Keys before any header are not found under "", but keys under "[]" are.
    expectLookups({
        {"names in any case", "[Language]\nLangue=Français\n", "LANGUAGE", "langue", "Français"},
        {"Latin-1 letters fold too", "[Réglage]\nClé=1\n", "RÉGLAGE", "CLÉ", "1"},
        {"value kept as written", "[A]\nSwitch=Yes\n", "a", "switch", "Yes"},
        {"missing key", "[A]\nK=1\n", "A", "J", "<default>"},
        {"missing section", "[A]\nK=1\n", "B", "K", "<default>"},
        {"empty file", "", "A", "K", "<default>"},
        {"empty value", "[A]\nK=\n", "A", "K", ""},
        {"blank value", "[A]\nK = \t \n", "A", "K", ""},
        {"empty quotes", "[A]\nK=\"\"\n", "A", "K", ""},
        {"blanks and tabs trimmed", "  [ A ]  \n \t K \t=\t v a l \t \n", "A", "K", "v a l"},
        {"quotes keep blanks", "[A]\nK=\"  spaced  \"\n", "A", "K", "  spaced  "},
        {"single quotes", "[A]\nK='x'\n", "A", "K", "x"},
        {"one pair only", "[A]\nK=\"\"x\"\"\n", "A", "K", "\"x\""},
        {"quotes inside", "[A]\nK=\"a\"b\"\n", "A", "K", "a\"b"},
        {"mixed quotes stay", "[A]\nK=\"x'\n", "A", "K", "\"x'"},
        {"a lone quote stays", "[A]\nK=\"\n", "A", "K", "\""},
        {"comment line", "[A]\n;K=1\nK=2\n", "A", "K", "2"},
        {"comment after blanks", "[A]\n   ;K=1\n", "A", "K", "<default>"},
        {"';' later is text", "[A]\nK=1 ; not a comment\n", "A", "K", "1 ; not a comment"},
        {"'#' is no comment", "[A]\n#K=1\n", "A", "#k", "1"},
        {"'=' the only separator", "[A]\nK: 1\nJ 2\n", "A", "K", "<default>"},
        {"first '=' separates", "[A]\nK=a=b\n", "A", "K", "a=b"},
        {"no name", "[A]\n=1\n", "A", "", "<default>"},
        {"first duplicate wins", "[A]\nK=1\nk=2\n", "A", "K", "1"},
        {"repeated section adds keys", "[A]\nK=1\n[B]\n[a]\nK=2\nJ=3\n", "A", "J", "3"},
        {"repeated section keeps the first", "[A]\nK=1\n[B]\n[a]\nK=2\nJ=3\n", "A", "K", "1"},
        {"keys before any section", "K=1\n[A]\n", "", "K", "<default>"},
        {"text after the header", "[A] ; main\nK=1\n", "A", "K", "1"},
        {"empty section name", "[]\nK=1\n", "", "K", "1"},
    });
}

TEST(IniFile, LineEndsAndEncodings) {
    // Lines may end in CR, LF or CRLF, mixed freely. A byte-order mark counts only at the start of
    // the file. Each line is decoded on its own: valid UTF-8 is kept as it is, and anything else
    // is read as Windows-1252. Overlong and surrogate forms therefore become 1252 characters, and
    // 0x81, which 1252 leaves unassigned, becomes U+0081.
    expectLookups({
        {"CRLF", "[A]\r\nK=1\r\nJ=2\r\n", "A", "J", "2"},
        {"CR alone", "[A]\rK=1\rJ=2", "A", "J", "2"},
        {"no final line end", "[A]\nK=1", "A", "K", "1"},
        {"mixed", "[A]\r\nK=1\nJ=2\r\rL=3", "A", "L", "3"},
        {"byte-order mark", "\xEF\xBB\xBF[A]\r\nK=1\r\n", "A", "K", "1"},
        {"mark not at the start", "[A]\n\xEF\xBB\xBFK=1\n", "A", "K", "<default>"},
        {"Windows-1252 value",
         "[Language]\r\nLangue=Fran\xE7"
         "ais\r\n",
         "Language", "Langue", "Français"},
        {"Windows-1252 name", "[A]\r\nCl\xC9=1\r\n", "A", "clé", "1"},
        {"Windows-1252 high range", "[A]\nK=\x80\x81\x9F\xFF\n", "A", "K", "€\xC2\x81Ÿÿ"},
        {"each line on its own",
         "[A]\nK=Fran\xE7"
         "ais\nJ=Français\n",
         "A", "J", "Français"},
        {"overlong form is no UTF-8", "[A]\nK=\xC0\xAF\n", "A", "K", "À¯"},
        {"surrogate is no UTF-8", "[A]\nK=\xED\xA0\x80\n", "A", "K", "í\xC2\xA0€"},
        {"four-byte UTF-8", "[A]\nK=\xF0\x9F\x93\xA1\n", "A", "K", "\xF0\x9F\x93\xA1"},
    });
}

TEST(IniFile, DamagedFilesKeepWhatCanBeRead) {
    // 7919 is 239 modulo 256, an odd number, so each run of 256 values of i gives every byte value
    // once. The 4096 bytes therefore contain every byte value 16 times, including NUL, CR, LF, '['
    // and '='.
    std::string junk;
    for (int i = 0; i < 4096; ++i)
        junk += static_cast<char>((i * 7919 + 13) % 256);
    const std::string longLine(100'000, '7');
    // Junk lines never hide good lines around them, and there is no limit on line length. The NUL
    // case is 14 bytes long (4 + 6 + 4), so the string keeps its embedded NUL. An unclosed header
    // hides the keys after it until the next proper header.
    expectLookups({
        {"junk before", junk + "\n[A]\nK=1\n", "A", "K", "1"},
        {"junk after", "[A]\nK=1\n" + junk, "A", "K", "1"},
        {"NUL inside a value", std::string("[A]\nK=a\0b\nJ=2\n", 14), "A", "J", "2"},
        {"a long line", "[A]\nK=" + longLine + "\nJ=2\n", "A", "J", "2"},
        {"a long value whole", "[A]\nK=" + longLine + "\n", "A", "K", longLine.c_str()},
        {"unbalanced quote", "[A]\nK=\"abc\nJ=2\n", "A", "K", "\"abc"},
        {"unclosed header hides its keys", "[A]\nK=1\n[B\nJ=2\n", "A", "J", "<default>"},
        {"unclosed header, next header reads", "[B\nJ=2\n[C]\nL=3\n", "C", "L", "3"},
        {"number with a comma", "[A]\nK=1,5\n", "A", "K", "1,5"},
    });
    // A NUL is no blank: it spoils its line only.
    const auto ini = IniFile::parse(std::string("\0[A]\nK=1\n[B]\n\0K=2\nJ=3", 21));
    // The string is 21 bytes (5 + 4 + 4 + 5 + 3). The NUL before "[A]" spoils that header, so
    // section A has no keys, and the NUL before "K=2" spoils only that line. J=3 is still read
    // even though it has no final line end.
    EXPECT_EQ(ini.readString("A", "K", "-"), "-");
    EXPECT_EQ(ini.readString("B", "K", "-"), "-");
    EXPECT_EQ(ini.readString("B", "J", "-"), "3");
}

TEST(IniFile, HasKeyTellsEmptyFromMissing) {
    // hasKey finds a key whose value is empty, so it can tell an empty value from a missing one;
    // section and key names are matched in any case here too.
    const auto ini = IniFile::parse("[A]\nEmpty=\n");
    EXPECT_TRUE(ini.hasKey("a", "EMPTY"));
    EXPECT_FALSE(ini.hasKey("a", "Other"));
    EXPECT_FALSE(ini.hasKey("B", "Empty"));
}

TEST(IniFile, LoadsFromDiskOrNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    writeFile(base / "s.ini", "\xEF\xBB\xBF[TSbuffer]\r\nTotalbuffers=12\r\n");
    // The file on disk has a BOM and CRLF line ends. A missing file and a directory both read as
    // an empty file, so the default is returned.
    EXPECT_EQ(IniFile::load(base / "s.ini").readString("tsbuffer", "totalbuffers", "10"), "12");
    EXPECT_EQ(IniFile::load(base / "missing.ini").readString("TSbuffer", "Totalbuffers", "10"), "10");
    EXPECT_EQ(IniFile::load(base).readString("TSbuffer", "Totalbuffers", "10"), "10");  // a directory
}

// The accepted form is leading blanks or tabs, at most one sign, then decimal ASCII digits only,
// within the int32 range. Leading zeros are fine. Trailing blanks, separators, other bases,
// exponents and non-ASCII digits all give no value, and so does any overflow.
TEST(IniNumbers, Integers) {
    const struct {
        const char* text;
        std::optional<int32_t> value;
    } cases[] = {
        {"10", 10},
        {"  10", 10},
        {"\t+7", 7},
        {"-1", -1},
        {"0007", 7},
        {"65538", 65538},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", {}},
        {"-2147483649", {}},
        {"99999999999999999999999", {}},
        {"10 ", {}},
        {"", {}},
        {"   ", {}},
        {"-", {}},
        {"+", {}},
        {"1,5", {}},
        {"1.0", {}},
        {"0x10", {}},
        {"$10", {}},
        {"1e3", {}},
        {"12ABC", {}},
        {"--1", {}},
        {"\xD9\xA3", {}},
        {"1 2", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::parseInteger(c.text), c.value) << '"' << c.text << '"';
}

// Only '.' is accepted as the decimal point. Exponents and blanks on either side are allowed.
// Infinities, NaN, hex floats, values that overflow such as 1e999, and trailing units all give no
// value.
TEST(IniNumbers, DecimalsWithAPointWhateverTheLocale) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"1.5", 1.5}, {" -0.25 ", -0.25}, {"+2", 2.0},    {".5", 0.5},      {"5.", 5.0},   {"-.5", -0.5},
        {"0", 0.0},   {"1e3", 1000.0},    {"1E-2", 0.01}, {"2.5e+1", 25.0}, {"1,5", {}},   {"", {}},
        {" ", {}},    {".", {}},          {"-", {}},      {"e3", {}},       {"1e", {}},    {"1e+", {}},
        {"inf", {}},  {"-infinity", {}},  {"nan", {}},    {"0x1p3", {}},    {"1.2.3", {}}, {"1e999", {}},
        {"--1", {}},  {"+-1", {}},        {"1 .5", {}},   {"5.1dB", {}},
    };
    // The same cases are checked again under each locale, so any difference caused by the locale
    // shows up as a failure.
    const auto check = [&] {
        for (const auto& c : cases)
            EXPECT_EQ(app::parseDecimal(c.text), c.value) << '"' << c.text << '"';
    };
    check();
    // A locale whose separator is a comma changes nothing.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Uses the first of these locales the system provides. If none is installed, the cases are
    // only checked in the starting locale.
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"})
        if (std::setlocale(LC_ALL, name)) {
            check();
            break;
        }
    // Restores the locale so that tests run later are not affected.
    std::setlocale(LC_ALL, previous.c_str());
}
