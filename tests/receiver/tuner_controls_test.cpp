// The tuner sliders and the STV6120 switches on the boards that carry each tuner.

#include "bringup_fixture.h"

using namespace receiver;

using TunerControlsTest = StartedBoardTest;

TEST_F(TunerControlsTest, BandwidthSliderStepsPerTuner) {
    const struct {
        const char* box;
        int position;
        const char* text;
    } cases[] = {{"board1.box", 11, "32"}, {"board2.box", 11, "34"}, {"board3.box", 11, "32"},
                 {"board5.box", 11, "32"}, {"board7.box", 11, "34"}, {"board2.box", 44, "100"},
                 {"board5.box", 31, "72"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.box << " step " << c.position);
        startBoard(c.box);
        TunerControls controls;
        controls.bandwidthPosition = c.position;
        setBandWidth(chips(), rx, controls, log);
        EXPECT_EQ(controls.bandwidthPosition, c.position);
        EXPECT_EQ(controls.bandwidthText, c.text);
        EXPECT_TRUE(memo.isEmpty());
    }
}

// The first call applies step 5 while the tuner answers. The tuner at 0xC0 is then silenced and
// step 9 is asked for. The expectations are the two log lines for that tuner and the position
// falling back to 5.
TEST_F(TunerControlsTest, FailedBandwidthShowsThePreviousValue) {
    const struct {
        const char* box;
        QStringList lines;
    } cases[] = {
        {"board1.box", {"Pb writting STV6110 bandwidth", "Pb get STV6110 bandwidth"}},
        {"board2.box", {"Pb ecriture STV6111 bandwidth", "Pb get STV6111 bandwidth"}},
        {"board3.box", {"Pb writing STB6100 bandwidth", "Pb get STB6100 bandwidth"}},
        {"board5.box", {"Pb writting STV6120 bandwidth", "Pb get STV6120 bandwidth"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        startBoard(c.box);
        TunerControls controls;
        controls.bandwidthPosition = 5;
        setBandWidth(chips(), rx, controls, log);
        // From here the device at 0xC0, which is the tuner in these boxes, stops answering, so the
        // second setBandWidth fails both its write and its read-back.
        box->bus().setSilenced(0xC0, true);
        controls.bandwidthPosition = 9;
        setBandWidth(chips(), rx, controls, log);
        EXPECT_EQ(memo, c.lines);
        // The slider returns to the last step that was applied, not to the step 9 that was asked
        // for.
        EXPECT_EQ(controls.bandwidthPosition, 5);
    }
}

TEST_F(TunerControlsTest, GainSliders) {
    startBoard("board3.box");
    TunerControls controls;
    controls.gainPosition = 8;
    setBaseBandGain(chips(), controls, log);
    EXPECT_EQ(controls.gainText, "2");
    EXPECT_EQ(controls.gainPosition, 8);
    // The register is written straight into the STB6100 model, bypassing setBaseBandGain, so
    // getBaseBandGain has to take it from the chip. The value 0x00 comes back as position 0 and
    // text "-14", with the push-pull flag left off.
    chip<emu::Stb6100Model>(0xC0).setReg(5, 0x00);  // -14 dB, no flag
    getBaseBandGain(chips(), controls, log);
    EXPECT_EQ(controls.gainPosition, 0);
    EXPECT_EQ(controls.gainText, "-14");
    EXPECT_FALSE(controls.pushPull);

    // Boards 1 and 5 share one mapping: position 6 is kept and shows "12", where board 3 showed
    // "2" at position 8.
    for (const char* file : {"board1.box", "board5.box"}) {
        startBoard(file);
        controls = TunerControls{};
        controls.gainPosition = 6;
        setBaseBandGain(chips(), controls, log);
        EXPECT_EQ(controls.gainPosition, 6) << file;
        EXPECT_EQ(controls.gainText, "12") << file;
    }

    startBoard("board2.box");  // the STV6111 has no gain: nothing is sent
    // The counters are reset after startBoard, so only the two gain calls below can add writes.
    box->resetCounters();
    controls = TunerControls{};
    controls.gainPosition = 4;
    setBaseBandGain(chips(), controls, log);
    getBaseBandGain(chips(), controls, log);
    EXPECT_EQ(box->counters().writes, 0u);
    EXPECT_TRUE(controls.gainText.isEmpty());
}

// The RF input and LNA switches are set, written through the two setters, and checked both in the
// derived syn/sd flags and in the tuner model's registers.
TEST_F(TunerControlsTest, Stv6120Paths) {
    startBoard("board5.box");
    auto& t = chip<emu::Stv6120Model>(0xC0);
    TunerControls controls;
    controls.paths.path1 = false;
    controls.paths.path2 = true;
    controls.paths.lnaB = false;
    controls.paths.lnaC = true;
    controls.paths.rfInput1 = 1;
    controls.paths.rfInput2 = 0;
    setSTV6120RFinputPath(chips(), controls);
    setSTV6120LNAandBandPath(chips(), controls, log);
    EXPECT_FALSE(controls.paths.syn1);
    EXPECT_TRUE(controls.paths.sd1off);
    EXPECT_TRUE(controls.paths.syn2);
    EXPECT_FALSE(controls.paths.sd2off);
    EXPECT_EQ(t.reg(10) & 0x3F, 0x12);  // path 2, LNA C
    EXPECT_EQ(t.reg(9) & 0x0F, 0x06);    // path 1 on LNA B (2), path 2 on LNA A (1)
    EXPECT_EQ(t.reg(1) & 0x60, 0x40);
    EXPECT_EQ(t.reg(11) & 0x60, 0x20);
    // Read back into the switches.
    TunerControls read;
    // A fresh TunerControls is filled only from the chip, so matching values show that the
    // switches reached the registers and that the getter decodes them back.
    getSTV6120LNAbandPath(chips(), read);
    EXPECT_EQ(read.paths.rfInput1, 1);
    EXPECT_EQ(read.paths.rfInput2, 0);
    EXPECT_TRUE(read.paths.lnaC);
    EXPECT_FALSE(read.paths.lnaB);
    EXPECT_TRUE(read.paths.sd1off);
    EXPECT_TRUE(read.paths.syn2);
    EXPECT_TRUE(memo.isEmpty());
}
