// The built-in box and where a description's streams are found: beside the description, else
// beside the program; the built-in box without its streams still carries its scene.

#include "emulator/box_factory.h"
#include "emulator/emulated_box.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A file of two null packets, removed at the end.
struct StreamFile {
    explicit StreamFile(fs::path p) : path(std::move(p)) {
        std::string packets(2 * 188, '\0');
        packets[0] = packets[188] = 0x47;
        packets[1] = packets[189] = 0x1F;
        packets[2] = packets[190] = static_cast<char>(0xFF);
        std::ofstream(path, std::ios::binary) << packets;
    }
    ~StreamFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
    fs::path path;
};

}  // namespace

TEST(StreamFiles, FoundBesideTheDescriptionElseBesideTheProgram) {
    const fs::path dir = fs::temp_directory_path() / ("vk-streams-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string name = "beside-" + std::to_string(getpid()) + ".ts";
    const std::string box = (dir / "scene.box").string();
    std::ofstream(box) << "board = 5\ncarrier = 1255000, 250, DVB-S, 3/4, 9, -52, " << name << "\n";
    std::string error;
    const auto streamOf = [&](const std::unique_ptr<emu::EmulatedBox>& b) { return b->description().carriers.at(0).tsFile; };

    EXPECT_FALSE(emu::makeEmulatedBoxFromSetting(box, error));
    EXPECT_NE(error.find(box + ": line 2: "), std::string::npos) << error;
    {
        const StreamFile program(fs::path(emu::programDirectory()) / name);
        auto made = emu::makeEmulatedBoxFromSetting(box, error);
        ASSERT_TRUE(made) << error;
        EXPECT_EQ(streamOf(made), program.path.string());
        // One beside the description comes first.
        const StreamFile beside(dir / name);
        made = emu::makeEmulatedBoxFromSetting(box, error);
        ASSERT_TRUE(made) << error;
        EXPECT_EQ(streamOf(made), beside.path.string());
    }
    fs::remove_all(dir);
}

TEST(BuiltInBox, CarriesItsSceneEvenWithoutItsStreams) {
    // The test program's folder holds none of the scene's streams.
    std::string error;
    auto made = emu::makeEmulatedBoxFromSetting("emulated", error);
    ASSERT_TRUE(made) << error;
    const emu::BoxDescription& d = made->description();
    EXPECT_EQ(d.boardType, 5);
    ASSERT_GE(d.carriers.size(), 5u);
    EXPECT_EQ(d.carriers[0].frequencyKHz, 1'255'000);
    for (const emu::Carrier& c : d.carriers)
        EXPECT_TRUE(c.tsFile.empty()) << c.tsFile;
    EXPECT_FALSE(d.schedule.empty());
}
