// Reads of one device that share one USB write and one reply.

#include "box_fixture.h"
#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "hardware/register_io.h"
#include "hardware/stv0910_registers.h"

#include <array>
#include <vector>

using namespace hw;

namespace {

// A register chip that refuses its address once, at the n-th selection, and logs its reads.
class FlakyRegisters : public emu::RegisterDevice16 {
public:
    // Presets 0xF400 to 0xF407 to 0x40 to 0x47, so a value read back shows which register
    // answered.
    explicit FlakyRegisters(int refuseAt) : refuseAt_(refuseAt) {
        for (uint16_t a = 0; a < 8; ++a)
            setReg(static_cast<uint16_t>(0xF400 + a), static_cast<uint8_t>(0x40 + a));
    }
    // Counts every selection from 1; only the refuseAt_-th fails, without reaching the base
    // device, so refuseAt_ 0 never refuses.
    bool select(bool read) override { return ++selects_ != refuseAt_ && RegisterDevice16::select(read); }
    std::vector<uint16_t> reads;

protected:
    // Logs each address before answering, so a test can see which reads were repeated.
    uint8_t onRead(uint16_t address) override {
        reads.push_back(address);
        return RegisterDevice16::onRead(address);
    }

private:
    int refuseAt_;
    int selects_ = 0;
};

const std::array<uint16_t, 5> Registers{0xF400, 0xF401, 0xF402, 0xF403, 0xF404};

}  // namespace

using BatchedReadTest = EmulatedBoxTest;

// Five single reads are counted first; the batch of the same five must then give the same bytes
// with one USB write and one USB read, equal bytes in and bus time, and four fewer bytes out.
TEST_F(BatchedReadTest, ReadsShareOneWriteAndOneReplyWithTheBitsOfSingleReads) {
    // Each register holds its own low address byte, so every value differs.
    for (uint16_t r : Registers)
        demod().setReg(r, static_cast<uint8_t>(r & 0xFF));
    box->resetCounters();
    std::array<uint8_t, 5> single{};
    for (size_t i = 0; i < Registers.size(); ++i)
        ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, Registers[i], single[i]));
    const auto singles = box->counters();
    box->resetCounters();
    std::array<uint8_t, 5> batched{};
    ASSERT_TRUE(ReadDemodRegisters(installed->link, 0xD2, Registers, batched));
    const auto batch = box->counters();
    EXPECT_EQ(batched, single);
    EXPECT_EQ(batch.writes, 1u);
    EXPECT_EQ(batch.reads, 1u);
    // The same transactions; only the send-now command of four writes is saved.
    EXPECT_EQ(batch.bytesOut + 4, singles.bytesOut);
    EXPECT_EQ(batch.bytesIn, singles.bytesIn);
    EXPECT_EQ(batch.busNs, singles.busNs);
}

TEST_F(BatchedReadTest, AFailureRepeatsFromTheFirstFailedRead) {
    // Two selections a read (write phase, read phase): the 5th is the third read's first.
    auto flaky = std::make_shared<FlakyRegisters>(5);
    box->bus().attach(0xE0, flaky);
    std::array<uint8_t, 5> values{};
    box->resetCounters();
    // The refused selection costs one extra USB write, and the read log ends with the third to
    // fifth registers: the repeat starts at the failed read, not at the first.
    ASSERT_TRUE(ReadDemodRegisters(installed->link, 0xE0, Registers, values));
    EXPECT_EQ(values, (std::array<uint8_t, 5>{0x40, 0x41, 0x42, 0x43, 0x44}));
    EXPECT_EQ(box->counters().writes, 2u);
    ASSERT_GE(flaky->reads.size(), 3u);
    EXPECT_EQ(std::vector<uint16_t>(flaky->reads.end() - 3, flaky->reads.end()),
              (std::vector<uint16_t>{0xF402, 0xF403, 0xF404}));
}

// Nothing answers at 0xD0 here, so the first read fails on every attempt; 26 USB writes are what
// one read's retries cost, so the batch gives up without trying the other four.
TEST_F(BatchedReadTest, AnAbsentDeviceCostsTheRetryBudgetOfOneRead) {
    std::array<uint8_t, 5> values{};
    box->resetCounters();
    EXPECT_FALSE(ReadDemodRegisters(installed->link, 0xD0, Registers, values));
    EXPECT_EQ(box->counters().writes, 26u);
}

TEST_F(BatchedReadTest, TheStatusReadIsOneRoundTrip) {
    // Set as the bring-up sets them for board 5, so ReadDemodStatus reads path 2 at 0xD2; the five
    // single reads give the reference values.
    hw::ChipState chips(installed->link);
    chips.BoardType = 5;
    chips.DemodAddress = 0xD2;
    chips.DemodPathOffset = 0x200;
    DemodStatus single;
    ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, stv0910::P2_DMDSTATE, single.dmdState));
    ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, stv0910::P2_DSTATUS, single.dstatus));
    ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, stv0910::P2_VSTATUSVIT, single.vstatusVit));
    ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, stv0910::P2_PDELSTATUS1, single.pdelStatus1));
    ASSERT_TRUE(ReadDemodRegister(installed->link, 0xD2, stv0910::P2_TSSTATUS, single.tsStatus));
    box->resetCounters();
    DemodStatus s;
    ASSERT_TRUE(ReadDemodStatus(chips, s));
    EXPECT_EQ(box->counters().writes, 1u);
    EXPECT_EQ(s.dmdState, single.dmdState);
    EXPECT_EQ(s.dstatus, single.dstatus);
    EXPECT_EQ(s.vstatusVit, single.vstatusVit);
    EXPECT_EQ(s.pdelStatus1, single.pdelStatus1);
    EXPECT_EQ(s.tsStatus, single.tsStatus);
}

// delivered must reach 32 and every value must be i * 3, though the commands took more than one
// USB write.
TEST_F(BatchedReadTest, MoreReadsThanACommandBufferHoldsWaitForOneReply) {
    // 32 reads take several USB writes; their replies come in one read.
    std::vector<uint16_t> regs(32);
    for (size_t i = 0; i < regs.size(); ++i) {
        regs[i] = static_cast<uint16_t>(0xF400 + i);
        demod().setReg(regs[i], static_cast<uint8_t>(i * 3));
    }
    std::vector<uint8_t> values(regs.size());
    size_t delivered = 0;
    box->resetCounters();
    ASSERT_TRUE(ReadDemodRegisters(installed->link, 0xD2, regs, values, delivered));
    EXPECT_EQ(delivered, regs.size());
    EXPECT_GT(box->counters().writes, 1u);
    EXPECT_EQ(box->counters().reads, 1u);
    for (size_t i = 0; i < regs.size(); ++i)
        EXPECT_EQ(values[i], i * 3) << i;
}

// The fourth register never answers: the call fails with delivered 3, the three values read before
// it.
TEST_F(BatchedReadTest, AReadThatNeverSucceedsDeliversThoseBeforeIt) {
    demod().refuseAccessTo(0xF403);
    std::array<uint8_t, 5> values{};
    size_t delivered = 0;
    EXPECT_FALSE(ReadDemodRegisters(installed->link, 0xD2, Registers, values, delivered));
    EXPECT_EQ(delivered, 3u);
    demod().refuseAccessTo(-1);
}

// Five writes take one USB write and one USB read, and every register then holds its value.
TEST_F(BatchedReadTest, WritesShareOneRoundTripAndRepeatFromTheFirstThatFailed) {
    const std::array<uint8_t, 5> values{1, 2, 3, 4, 5};
    box->resetCounters();
    ASSERT_TRUE(WriteDemodRegisters(installed->link, 0xD2, Registers, values));
    EXPECT_EQ(box->counters().writes, 1u);
    EXPECT_EQ(box->counters().reads, 1u);
    for (size_t i = 0; i < Registers.size(); ++i)
        EXPECT_EQ(demod().reg(Registers[i]), values[i]);

    // The third write is refused once: it and those after it go again.
    auto flaky = std::make_shared<FlakyRegisters>(3);
    box->bus().attach(0xE0, flaky);
    ASSERT_TRUE(WriteDemodRegisters(installed->link, 0xE0, Registers, values));
    for (size_t i = 0; i < Registers.size(); ++i)
        EXPECT_EQ(flaky->reg(Registers[i]), values[i]);

    demod().refuseAccessTo(0xF401);
    box->resetCounters();
    // 0xF401 is refused on every attempt, so the batch stops at it and reports failure.
    EXPECT_FALSE(WriteDemodRegisters(installed->link, 0xD2, Registers, values));
    EXPECT_EQ(box->counters().writes, 13u);  // the attempts of a single write
    demod().refuseAccessTo(-1);
}

TEST_F(BatchedReadTest, WritesAndReadsShareOneWriteInTheirOrder) {
    // refuseAt_ 0 never refuses, so this chip only logs.
    auto chip = std::make_shared<FlakyRegisters>(0);
    box->bus().attach(0xE0, chip);
    std::array<DemodAccess, 4> batch{{{0xF400, 0x11, true}, {0xF400, 0, false}, {0xF401, 0x22, true}, {0xF402, 0, false}}};
    box->resetCounters();
    // Reads and writes go in one USB write in batch order: the read of 0xF400 sees the 0x11
    // written just before it, 0xF402 keeps its preset 0x42, and the write log holds the two writes
    // in order.
    ASSERT_TRUE(TransferDemodRegisters(installed->link, 0xE0, batch));
    EXPECT_EQ(box->counters().writes, 1u);
    EXPECT_EQ(box->counters().reads, 1u);
    EXPECT_EQ(batch[1].value, 0x11);  // read after the write before it
    EXPECT_EQ(batch[3].value, 0x42);
    EXPECT_EQ(chip->writeLog(), (std::vector<std::pair<uint16_t, uint8_t>>{{0xF400, 0x11}, {0xF401, 0x22}}));
    for (const DemodAccess& a : batch)
        EXPECT_TRUE(a.done);
}

TEST_F(BatchedReadTest, AWriteThatAlwaysFailsEndsTheBatchOrIsLeftOut) {
    // A refused write has the attempts of a single write (13); the batch then ends there, or
    // with goOn leaves it undone and does the rest.
    for (bool goOn : {false, true}) {
        SCOPED_TRACE(goOn);
        auto chip = std::make_shared<FlakyRegisters>(0);
        chip->refuseAccessTo(0xF401);
        box->bus().attach(0xE0, chip);
        std::array<DemodAccess, 3> batch{{{0xF400, 0x11, true}, {0xF401, 0x22, true}, {0xF402, 0, false}}};
        box->resetCounters();
        EXPECT_FALSE(TransferDemodRegisters(installed->link, 0xE0, batch, goOn));
        EXPECT_TRUE(batch[0].done);
        EXPECT_FALSE(batch[1].done);
        EXPECT_EQ(batch[2].done, goOn);
        // With goOn the one USB write beyond the refused write's attempts carries the read of
        // 0xF402 that follows it.
        EXPECT_EQ(box->counters().writes, goOn ? 14u : 13u);
        EXPECT_EQ(chip->writeLog().front(), (std::pair<uint16_t, uint8_t>{0xF400, 0x11}));
    }
}
