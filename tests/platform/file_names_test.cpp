// Files found by name without regard to letter case, as on a Windows file system: the exact name
// first, else the first match in name order; directories and missing places give nothing.
#include "platform/file_names.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>

namespace {

void touch(const std::filesystem::path& path) { std::ofstream(path, std::ios::binary) << "x"; }

TEST(FileNames, FoundWithoutRegardToLetterCase) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::filesystem::path base = dir.path().toStdString();
    touch(base / "varkendaleConfig.ini");
    touch(base / "VarkendaleConfig.ini");
    touch(base / "Fran\xC3\xA7" "ais.INI");
    touch(base / "Decod H265ac3.GRF");
    std::filesystem::create_directory(base / "graphs.ini");

    const struct {
        const char* name;
        const char* found;  // nullptr: none
    } cases[] = {
        {"varkendaleConfig.ini", "varkendaleConfig.ini"},
        {"VarkendaleConfig.ini", "VarkendaleConfig.ini"},
        {"VARKENDALECONFIG.INI", "VarkendaleConfig.ini"},  // the first in name order
        {"fran\xC3\x87" "ais.ini", "Fran\xC3\xA7" "ais.INI"},
        {"decod H265AC3.grf", "Decod H265ac3.GRF"},
        {"decod H264AC3.grf", nullptr},
        {"graphs.ini", nullptr},  // a directory
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = platform::findFileNoCase(base, c.name);
        const QString foundText = platform::findFileNoCase(dir.path(), QString::fromUtf8(c.name));
        if (!c.found) {
            EXPECT_FALSE(found) << c.name;
            EXPECT_TRUE(foundText.isEmpty()) << c.name;
        } else {
            EXPECT_EQ(found, base / c.found) << c.name;
            EXPECT_EQ(foundText, dir.path() + '/' + QString::fromUtf8(c.found)) << c.name;
        }
    }
    EXPECT_FALSE(platform::findFileNoCase(base / "none", "a.ini"));
    EXPECT_TRUE(platform::findFileNoCase(dir.path() + "/none", "a.ini").isEmpty());
}

}  // namespace

// What a file name cannot hold becomes '-': a name begun with the part stays in its folder.
TEST(FileNames, APartOfANameHoldsNoSeparatorOrControlCharacter) {
    const struct {
        QString text;
        QString part;
    } cases[] = {
        {"F6ABC", "F6ABC"},
        {"F6ABC/P", "F6ABC-P"},
        {"/x/e", "-x-e"},
        {"../../x", "..-..-x"},
        {"..\\x", "..-x"},
        {QString::fromLatin1("F6\0AB", 5), "F6-AB"},
        {"a:b*c?d\"e<f>g|h", "a-b-c-d-e-f-g-h"},
        {"tab\tdel\x7f", "tab-del-"},
        {"", ""},
        {"Émile 1", "Émile 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::fileNamePart(c.text), c.part) << c.text.toStdString();
}
