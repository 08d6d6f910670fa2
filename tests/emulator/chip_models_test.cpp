// The emulated chips of each board: the box files, the chips they place, the module reset
// line, calibrations that end by themselves and the STB6100's block read.

#include "box_files.h"
#include "emulator/boards.h"
#include "emulator/box_factory.h"
#include "emulator/display_models.h"
#include "hardware/stv0910_registers.h"
#include "hardware/stv0913_registers.h"

#include <gtest/gtest.h>

using namespace emu;

namespace {

// The box of a description text.
std::unique_ptr<EmulatedBox> boxOf(const std::string& text) {
    // A parse failure is reported through EXPECT_TRUE rather than stopping the test, so the box is
    // still made from whatever the description holds.
    BoxDescription d;
    std::string error;
    EXPECT_TRUE(parseBoxDescription(text, d, error)) << error;
    return makeEmulatedBox(d);
}

}  // namespace

TEST(BoxFiles, EachBoardPlacesItsChips) {
    // Each case names a shipped box file and what it must place: the demodulator's bus address and
    // family, the tuner and LNA addresses, the ACBUS input bits, the ADBUS7 level and channel A's
    // description.
    const struct {
        const char* file;
        int board;
        uint8_t demod;
        DemodChip chip;
        std::vector<uint8_t> tuners;
        std::vector<uint8_t> lnas;
        uint8_t acbus;
        bool adbus7;
        const char* channelA;
    } cases[] = {
        {"board1.box", 1, 0xD0, DemodChip::Stv0903, {0xC0}, {}, 0x00, true, "USB <-> NIM tuner A"},
        {"board2.box", 2, 0xD0, DemodChip::Stv0913, {0xC0}, {}, 0x0C, true, "Varkendaler A"},
        {"board3.box", 3, 0xD4, DemodChip::Stv0903, {0xC0}, {}, 0x00, true, "USB <-> NIM tuner A"},
        {"board5.box", 5, 0xD2, DemodChip::Stv0910, {0xC0}, {}, 0x04, true, "Varkendaler A"},
        {"board6.box", 6, 0xD2, DemodChip::Stv0910, {0xC0}, {0xC8, 0xCE}, 0x00, false, "Varkendaler_Pro_TS2 A"},
        {"board7.box", 7, 0xD6, DemodChip::Stv0910, {0xC0, 0xC6}, {}, 0x00, true, "Varkendaler_Pro_TS2 A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        // The file is loaded through the same setting route as a user's choice, so the box files
        // are checked as the program would read them.
        auto box = makeEmulatedBoxFromSetting(boxFilePath(c.file), error);
        ASSERT_TRUE(box) << error;
        EXPECT_TRUE(checkChipKeys(box->description(), error)) << error;
        EXPECT_EQ(box->description().boardType, c.board);
        EXPECT_EQ(box->description().acbusInputs, c.acbus);
        EXPECT_EQ(box->description().adbus7, c.adbus7);
        EXPECT_EQ(box->description().devices.at(0).description, c.channelA);
        DemodulatorModel* demod = demodulatorOf(*box);
        ASSERT_TRUE(demod);
        // The device the bus answers with at the case's address must be the very model
        // demodulatorOf finds.
        EXPECT_EQ(box->bus().device(c.demod), demod);
        EXPECT_EQ(demod->chip(), c.chip);
        // The identity is read at the hw::stv0913::MID address for every family and must equal
        // that family's default.
        EXPECT_EQ(demod->reg(hw::stv0913::MID), defaultMid(c.chip));
        for (uint8_t a : c.tuners)
            EXPECT_TRUE(chipAt<TunerModel>(*box, a)) << std::hex << int(a);
        for (uint8_t a : c.lnas)
            EXPECT_TRUE(chipAt<LnaModel>(*box, a)) << std::hex << int(a);
        EXPECT_TRUE(chipAt<OledModel>(*box, OledBusAddress));
        EXPECT_TRUE(chipAt<DigoleModel>(*box, DigoleBusAddress));
        // Every even address from 0 to 254 is a write address, so each device is counted once;
        // board 6, for example, gives 1 demodulator + 1 tuner + 2 LNAs + 2 displays = 6.
        int devices = 0;
        for (int a = 0; a < 256; a += 2)
            devices += box->bus().device(static_cast<uint8_t>(a)) != nullptr;
        // The demodulator, its tuners and LNAs, and the two displays.
        EXPECT_EQ(devices, 1 + int(c.tuners.size() + c.lnas.size()) + 2);
    }
    std::string error;
    // A box file with no module still makes a box, only without a demodulator.
    auto none = makeEmulatedBoxFromSetting(boxFilePath("no_module.box"), error);
    ASSERT_TRUE(none) << error;
    EXPECT_EQ(demodulatorOf(*none), nullptr);
}

TEST(ChipKeys, ShapeTheChips) {
    // Hex values are read in either case (F536, f100); "tuner = none" leaves the tuner address
    // 0xC0 empty.
    auto box = boxOf("board = 1\ndemod_mid = 21\ndemod_stuck = F536:FE, f100:00\ntuner = none\ncalibration_reads = 0");
    DemodulatorModel* d = demodulatorOf(*box);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->mid(), 0x21);
    EXPECT_EQ(box->bus().device(0xC0), nullptr);
    // An LNA list replaces the board's own: board 5 gains 0xCE alone, and "none" on board 6 takes
    // away its default 0xC8.
    auto lnas = boxOf("board = 5\nlnas = CE");
    EXPECT_TRUE(chipAt<LnaModel>(*lnas, 0xCE));
    EXPECT_FALSE(lnas->bus().device(0xC8));
    auto none = boxOf("board = 6\nlnas = none");
    EXPECT_FALSE(none->bus().device(0xC8));
    // Displays that refuse every third byte, and the rest of its transaction.
    auto refusing = boxOf("board = 1\ndisplay_refusals = 3");
    for (I2cDevice* display : {refusing->bus().device(0x78), refusing->bus().device(0x4E)}) {
        ASSERT_TRUE(display);
        std::vector<bool> acknowledged;
        // With refusals every third byte, bytes 1 and 2 are acknowledged, byte 3 is refused and so
        // is byte 4 after it; a STOP and a new selection start the count again, so the fifth byte
        // is acknowledged.
        display->select(false);
        for (int k = 0; k < 4; ++k)
            acknowledged.push_back(display->writeByte(0x00));
        display->stop();
        display->select(false);
        acknowledged.push_back(display->writeByte(0x00));
        EXPECT_EQ(acknowledged, (std::vector<bool>{true, true, false, false, true}));
    }

    // Each value is out of range or malformed for its key: more than a byte, a stuck entry without
    // a value or with non-hex digits, an unknown tuner word, an LNA address that is refused, a
    // negative or non-numeric count, a refusal period of 1, and trailing text.
    const char* bad[] = {"demod_mid = 1FF",
                         "demod_stuck = F536",
                         "demod_stuck = F536:XY",
                         "tuner = maybe",
                         "lnas = C0",
                         "calibration_reads = -1",
                         "calibration_reads = two",
                         "display_refusals = 1",
                         "display_refusals = -3",
                         "display_refusals = 3x"};
    for (const char* line : bad) {
        BoxDescription described;
        std::string error;
        EXPECT_FALSE(parseBoxDescription(std::string("board = 5\n") + line, described, error)) << line;
        EXPECT_EQ(error.rfind("line 2: bad value for " + std::string(line).substr(0, std::string(line).find(' ')), 0), 0u)
            << error;
    }
}

namespace {

// High address byte first, then the low byte, then the value, all in one write transaction closed
// by a STOP.
void writeRegister(RegisterDevice16& d, uint16_t reg, uint8_t value) {
    d.select(false);
    for (uint8_t b : {uint8_t(reg >> 8), uint8_t(reg & 0xFF), value})
        d.writeByte(b);
    d.stop();
}

// The pointer is set in a write phase, then select(true) acts as a repeated START with no STOP
// between, and one byte is read.
uint8_t readRegister(RegisterDevice16& d, uint16_t reg) {
    d.select(false);
    d.writeByte(uint8_t(reg >> 8));
    d.writeByte(uint8_t(reg & 0xFF));
    d.select(true);
    const uint8_t v = d.readByte();
    d.stop();
    return v;
}

}  // namespace

// The same refusal must also come through the file route, with the key named in the error.
TEST(ChipKeys, ABadKeyRefusesTheBoxFile) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "varkendale_bad_chip_key.box";
    {
        std::FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(f);
        std::fputs("board = 6\nlnas = C8, C4\n", f);
        std::fclose(f);
    }
    std::string error;
    EXPECT_FALSE(makeEmulatedBoxFromSetting(path.string(), error));
    EXPECT_NE(error.find("lnas"), std::string::npos) << error;
    std::filesystem::remove(path);
}

// The MID and DID writes are ignored, so MID reads 0x51 afterwards; VTH34, stuck at 0xFE, ignores
// 0xFF, while its neighbour VTH56 takes its write as usual.
TEST(DemodulatorModel, IdentityIsReadOnlyAndStuckRegistersIgnoreWrites) {
    DemodulatorModel d(DemodChip::Stv0913);
    writeRegister(d, hw::stv0913::MID, 0x99);
    writeRegister(d, hw::stv0913::DID, 0x99);
    EXPECT_EQ(readRegister(d, hw::stv0913::MID), 0x51);
    EXPECT_EQ(readRegister(d, hw::stv0913::DID), defaultDid(DemodChip::Stv0913));
    d.setStuck(hw::stv0913::VTH34, 0xFE);
    writeRegister(d, hw::stv0913::VTH34, 0xFF);
    EXPECT_EQ(readRegister(d, hw::stv0913::VTH34), 0xFE);
    writeRegister(d, hw::stv0913::VTH56, 0x12);
    EXPECT_EQ(readRegister(d, hw::stv0913::VTH56), 0x12);
}

TEST(DemodulatorModel, ModuleResetLineRestoresThePowerOnState) {
    I2cBus bus;
    MpsseEngine engine(bus);
    DemodulatorModel d(DemodChip::Stv0910, &engine);
    // The test reads repeaterOpen as true once this value is set and the model is selected.
    d.setReg(hw::stv0910::P1_I2CRPT, 0xB8);
    d.select(false);
    EXPECT_EQ(d.resetCount(), 0);
    EXPECT_TRUE(d.repeaterOpen());
    // Bit mode 2 puts the engine in MPSSE mode; without it the ACBUS command below would do
    // nothing.
    engine.setBitMode(0, 2);
    // Two ACBUS writes with direction 0xF1 that differ only in bit 0, 0 in 0x6E and 1 in 0x6F,
    // giving a low pulse on that pin.
    const uint8_t pulse[] = {0x82, 0x6E, 0xF1, 0x82, 0x6F, 0xF1};
    engine.write(pulse, sizeof pulse, 0);
    d.select(false);
    EXPECT_EQ(d.resetCount(), 1);
    EXPECT_FALSE(d.repeaterOpen());
    // The reset brings the registers back to their power-on values, closing the repeater and
    // restoring the identity.
    EXPECT_EQ(d.reg(hw::stv0913::MID), 0x51);
    // Other ACBUS writes (indicators, LNB supply) keep the reset line high.
    const uint8_t leds[] = {0x82, 0x2F, 0xF1};
    // 0x2F keeps bit 0 high, so setting the repeater again is not undone and the reset count stays
    // at 1.
    engine.write(leds, sizeof leds, 0);
    d.setReg(hw::stv0910::P1_I2CRPT, 0xB8);
    d.select(false);
    EXPECT_EQ(d.resetCount(), 1);
    EXPECT_TRUE(d.repeaterOpen());
}

TEST(TunerModels, CalibrationBitsClearAfterTheirReads) {
    const struct {
        const char* name;
        std::shared_ptr<TunerModel> tuner;
        uint8_t reg, bit;
        uint8_t lockReg, lockBit;  // set once the VCO calibration completed (0 for none)
    } cases[] = {
        {"STV6120 tuner 1", std::make_shared<Stv6120Model>(), 8, 0x04, 8, 0x01},
        {"STV6120 tuner 2", std::make_shared<Stv6120Model>(), 18, 0x04, 18, 0x01},
        {"STV6120 filter", std::make_shared<Stv6120Model>(), 8, 0x02, 0, 0},
        {"STV6111", std::make_shared<Stv6111Model>(), 9, 0x04, 3, 0x10},
        {"STV6110", std::make_shared<Stv6110Model>(), 5, 0x04, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TunerModel& t = *c.tuner;
        // With three reads, the bit stays set on reads 1 and 2 and clears on read 3.
        t.setCalibrationReads(3);
        t.select(false);
        // The register pointer, then a value with only the calibration bit set.
        t.writeByte(c.reg);
        t.writeByte(c.bit);
        t.stop();
        // Where the chip has a lock flag, it must be clear while calibration runs and set once the
        // bit clears.
        if (c.lockBit) {
            EXPECT_EQ(t.reg(c.lockReg) & c.lockBit, 0);
        }
        for (int read = 1; read <= 3; ++read) {
            // Each read sets the pointer in its own write transaction ended by a STOP, then reads
            // one byte.
            t.select(false);
            t.writeByte(c.reg);
            t.stop();
            t.select(true);
            const uint8_t v = t.readByte();
            EXPECT_EQ((v & c.bit) != 0, read < 3) << read;
        }
        if (c.lockBit) {
            EXPECT_EQ(t.reg(c.lockReg) & c.lockBit, c.lockBit);
        }
    }
}

TEST(TunerModels, Stb6100BlockReadStartsAtRegisterZero) {
    Stb6100Model t;
    for (uint8_t r = 1; r < 12; ++r)
        t.setReg(r, static_cast<uint8_t>(0x10 + r));
    // The pointer is left at 5, but a block read still starts at register 0; register 0 was never
    // set, so it reads 0x00, and then register 1 reads 0x11.
    t.select(false);
    t.writeByte(5);  // a pointer left somewhere
    t.stop();
    t.select(true);
    EXPECT_EQ(t.readByte(), 0x00);
    EXPECT_EQ(t.readByte(), 0x11);
    // Control bits 5 and 6 with bit 7 clear end a tuning: lock detect.
    t.select(false);
    // Register 1 = 0x61 sets bits 5 and 6 with bit 7 clear, which must raise bit 0 of register 0.
    t.writeByte(1);
    t.writeByte(0x61);
    t.stop();
    EXPECT_EQ(t.reg(0) & 1, 1);
}
