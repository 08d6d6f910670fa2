// The small displays through the window on the emulated box: displays that refuse a byte now
// and then show what a clean bus shows and cost the measurement pass little, on the modelled
// clock.

#include "emulator/boards.h"
#include "emulator/display_models.h"
#include "support/window_road.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

constexpr uint64_t PassPeriodUs = 100'000;

// The preset carrier, its C/N moving each second for ten seconds: the MER line changes on the
// displays.
std::string carrierWithMovingCn() {
    std::string lines = "carrier = 1255000, 250, DVB-S, 1/2, 10, -50\n";
    for (int s = 1; s <= 10; ++s)
        lines += "schedule = " + std::to_string(s) + ", 1, " + std::to_string(9 + s % 4) + "\n";
    return lines;
}

}  // namespace

class DisplaysThroughTheWindow : public WindowRoad {
protected:
    struct Run {
        uint64_t timerUs = 0;  // what the passes took on their timer
        std::vector<uint8_t> oled;
        QImage digole;
    };

    // The modelled time that `count` measurement passes take on their 100 ms timer: a pass that
    // takes longer than the period holds the next one back.
    uint64_t timerTime(int count) {
        uint64_t total = 0;
        for (int n = 0; n < count; ++n) {
            const uint64_t before = clock.nowMicroseconds();
            glue().tmrUpdateTimer();
            const uint64_t took = clock.nowMicroseconds() - before;
            clock.advance(took < PassPeriodUs ? PassPeriodUs - took : 0);
            total += std::max(took, PassPeriodUs);
        }
        return total;
    }

    // The window with both displays on, locked; the time of 100 passes while the MER moves, and
    // what the displays show once it has settled.
    Run run(const std::string& digole, const std::string& boxLines) {
        openLikeTheProgram("board5.box", carrierWithMovingCn() + boxLines,
                           "[Display]\nOLED=yes\nDigole=" + digole + "\n");
        EXPECT_TRUE(window->smallDisplays.OledOn && window->smallDisplays.DigoleOn);
        EXPECT_GT(passUntil([&] { return locked(); }), 0);
        Run r;
        r.timerUs = timerTime(100);
        timerTime(30);
        const auto& oled = *emu::chipAt<emu::OledModel>(**installed, 0x78);
        for (int page = 0; page < emu::OledModel::Pages; ++page)
            for (int column = 0; column < emu::OledModel::Columns; ++column)
                r.oled.push_back(oled.memory(page, column));
        r.digole = emu::chipAt<emu::DigoleModel>(**installed, 0x4E)->picture(1);
        // Nothing is left for a later update to put right.
        EXPECT_FALSE(window->smallDisplays.oled.lost);
        EXPECT_FALSE(window->smallDisplays.digole.lost);
        return r;
    }
};

// With one byte in a thousand refused, the passes keep at least 0.8 of their clean rate and the
// displays end as they do on a clean bus.
TEST_F(DisplaysThroughTheWindow, OneRefusedByteInAThousandKeepsThePassRateAndThePictures) {
    for (const char* digole : {"yes", "26"}) {
        SCOPED_TRACE(digole);
        const Run clean = run(digole, "");
        const Run refusing = run(digole, "display_refusals = 1000\n");
        EXPECT_GE(double(clean.timerUs) / double(refusing.timerUs), 0.8)
            << clean.timerUs << " us clean, " << refusing.timerUs << " us refusing";
        EXPECT_EQ(refusing.oled, clean.oled);
        EXPECT_TRUE(refusing.digole == clean.digole);
    }
}
