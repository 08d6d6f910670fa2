// varkendale-scene-rates: prints each carrier of a box description that names a stream, one
// line each: the stream file as the description names it and the carrier's useful bit rate
// (bit/s), at which the emulated box plays that stream. The scene's streams are made at it.
//
//   varkendale-scene-rates BOX-FILE
#include "emulator/box_description.h"
#include "emulator/read_file.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: varkendale-scene-rates BOX-FILE\n");
        return 2;
    }
    std::string text, error;
    emu::BoxDescription box;
    if (!emu::readWholeFile(argv[1], emu::DescriptionFileLimit, text, error) ||
        !emu::parseBoxDescription(text, box, error)) {
        std::fprintf(stderr, "%s: %s\n", argv[1], error.c_str());
        return 1;
    }
    for (const emu::Carrier& c : box.carriers)
        if (!c.tsFile.empty())
            std::printf("%s %llu\n", c.tsFile.c_str(), static_cast<unsigned long long>(emu::usefulBitRate(c)));
    return 0;
}
