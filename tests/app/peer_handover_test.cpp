// A handler that calls a peer hands over what it has set so far: the carrier-loop coefficients
// that a rate or mode change chooses reach the chip as the window's sliders show them, on each
// demodulator family, with the automatic PLL correction on and off; a DVB-S2 lock then keeps them.

#include "controls/flat_check_box.h"
#include "emulator/boards.h"
#include "emulator/demodulator_model.h"
#include "hardware/stv0903_registers.h"
#include "receiver/quality_figures.h"
#include "receiver/tuning.h"
#include "support/window_road.h"

#include <QSlider>
#include <algorithm>
#include <string>

namespace r = hw::stv0903;

namespace {

class PeerHandover : public WindowRoad {
protected:
    int slider(const char* name) { return window->control<QSlider>(name)->value(); }
    uint8_t chipRegister(uint16_t path1) {
        return emu::demodulatorOf(**installed)->reg(window->chips.pathRegister(path1));
    }
    bool autoPll() { return window->control<ctl::TzcCheckBox>("autoPllCorrQPSK")->Checked(); }

    // ACLC and BCLC on the chip are the mantissa and exponent sliders shown, and the exponents are
    // those the applied rate chooses (9 and 9 without the automatic correction); the A exponent
    // follows TBarPllcorrQPSK, which stops at 14.
    void expectChipAsShown() {
        EXPECT_EQ(chipRegister(r::ACLC), slider("TrackBarACLCm") * 16 + slider("TrackBarACLCe"));
        EXPECT_EQ(chipRegister(r::BCLC), slider("TrackBarBCLCm") * 16 + slider("TrackBarBCLCe"));
        const uint32_t rate = uint32_t(window->streamState.SymbolRateKs.load()) * 1000u;
        const bool lowRate = window->control<ctl::TzcCheckBox>("LowSRcheck")->Checked();
        const receiver::LoopChoice chosen = receiver::loopChoice(rate, window->chips.BoardType, lowRate);
        const int pllMax = window->control<QSlider>("TBarPllcorrQPSK")->maximum();
        EXPECT_EQ(slider("TrackBarACLCe"), autoPll() ? std::min<int>(chosen.coefA, pllMax) : 9) << rate;
        EXPECT_EQ(slider("TrackBarBCLCe"), autoPll() ? chosen.coefB : 9) << rate;
        EXPECT_EQ(slider("TBarPllcorrQPSK"), slider("TrackBarACLCe"));
    }
};

}  // namespace

TEST_F(PeerHandover, TheLoopCoefficientsOnTheChipAreTheSlidersShownAfterEveryChange) {
    struct Step {
        const char* what;
        int mode;  // DVBmodeRg, -1: as it is
        const char* rate;
    };
    const Step steps[] = {{"27500", -1, "27500"}, {"1500", -1, "01500"}, {"120", -1, "00120"},   {"DVB-S", 0, nullptr},
                          {"250", -1, "00250"},   {"4000", -1, "04000"}, {"DVB-S2", 1, nullptr}, {"150", -1, "00150"}};
    for (const char* board : {"board1.box", "board2.box", "board5.box", "board7.box"}) {
        for (const bool automatic : {true, false}) {
            SCOPED_TRACE(std::string(board) + (automatic ? " auto" : " manual"));
            open(board, "");
            auto* pll = window->control<ctl::TzcCheckBox>("autoPllCorrQPSK");
            if (pll->Checked() != automatic) {
                pll->SetChecked(automatic);  // its handler applies the rate again
                SCOPED_TRACE("switched");
                expectChipAsShown();
            }
            for (const Step& s : steps) {
                SCOPED_TRACE(s.what);
                if (s.mode >= 0)
                    setItem("DVBmodeRg", s.mode);
                else
                    type("mskSymbolRate", QString::fromLatin1(s.rate));
                expectChipAsShown();
            }
        }
    }
}

// A DVB-S2 normal-frame lock presets TBarPllcorrQPSK from the ACLC the chip holds: the value the
// rate chose, never a stale one.
TEST_F(PeerHandover, ADvbS2LockKeepsTheLoopExponentTheRateChose) {
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "auto" : "manual");
        open("board5.box", "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n");
        window->control<ctl::TzcCheckBox>("autoPllCorrQPSK")->SetChecked(automatic);
        setItem("DVBmodeRg", 1);
        tuneTo(1180000, "01500");
        ASSERT_GT(passUntil([&] { return locked() && lit("ledFEC"); }), 0) << text("FecTxt").toStdString();
        pass();
        EXPECT_EQ(slider("TBarPllcorrQPSK"), automatic ? 11 : 9);
        expectChipAsShown();
    }
}

// The DVB mode's handler chooses the error types and counting mode, then the quality displays
// configure the counters from the groups: the chip and the caption follow the groups as shown.
TEST_F(PeerHandover, TheErrorCountersFollowTheGroupsTheModeChangeSets) {
    for (const char* board : {"board1.box", "board5.box"}) {
        SCOPED_TRACE(board);
        open(board, "");
        for (const int mode : {1, 0, 1}) {
            SCOPED_TRACE(mode);
            setItem("DVBmodeRg", mode);
            const receiver::ErrorCounterSetup s = receiver::errorCounterSetup(
                mode, glue().lockState().standard, window->control<app::RadioGroup>("ErrTypeGroupDVBS")->itemIndex(),
                window->control<app::RadioGroup>("ErrTypeGroupDVBS2")->itemIndex(),
                window->control<app::RadioGroup>("NbrOfEventGrp")->itemIndex());
            EXPECT_EQ(chipRegister(r::ERRCTRL1), s.errctrl1);
            EXPECT_EQ(chipRegister(r::ERRCTRL2), s.errctrl2);
            EXPECT_EQ(text("Error1Text"), s.caption);
        }
        EXPECT_EQ(window->control<app::RadioGroup>("ErrTypeGroupDVBS2")->itemIndex(), 2);
    }
}
