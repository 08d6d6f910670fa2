// The emulated FT2232H channel A: MPSSE commands, reply release, pins and the I2C bus
// decoded from the SCL and SDA levels.

#include "emulator/mpsse_engine.h"

#include <gtest/gtest.h>
#include <vector>

using namespace emu;

namespace {

// Records what the bus hands it; acknowledges unless told not to.
class RecordingDevice : public I2cDevice {
public:
    // Logs each selection with its direction and acknowledges the address only while ackAddress is
    // set.
    bool select(bool read) override {
        events.push_back(read ? "select-read" : "select-write");
        return ackAddress;
    }
    bool writeByte(uint8_t b) override {
        written.push_back(b);
        return true;
    }
    // Hands out toRead in turn, starting again after its last byte.
    uint8_t readByte() override { return toRead[readIndex++ % toRead.size()]; }
    void stop() override { events.push_back("stop"); }

    bool ackAddress = true;
    std::vector<std::string> events;
    std::vector<uint8_t> written;
    std::vector<uint8_t> toRead{0xA5};
    size_t readIndex = 0;
};

// MPSSE mode with a 1 ms latency timer and the recording device at 0xD2; now is the time in
// microseconds passed with every write and read.
struct Engine {
    I2cBus bus;
    MpsseEngine engine{bus};
    std::shared_ptr<RecordingDevice> device = std::make_shared<RecordingDevice>();
    uint64_t now = 0;

    Engine() {
        engine.setBitMode(0, 2);
        engine.setLatencyMs(1);
        bus.attach(0xD2, device);
    }
    void send(std::vector<uint8_t> bytes) { engine.write(bytes.data(), bytes.size(), now); }
    // Takes every reply byte that the engine has released by the time now.
    std::vector<uint8_t> replies() {
        std::vector<uint8_t> out(engine.available(now));
        engine.read(out.data(), out.size(), now);
        return out;
    }
};

// Byte-level I2C pieces as the master sends them.
std::vector<uint8_t> start() {
    // ADBUS writes with SCL and SDA as outputs: both high, then SDA low while SCL stays high (the
    // START), then both low; the repeats hold each level for longer.
    std::vector<uint8_t> c;
    for (uint8_t v : {3, 3, 3, 3, 1, 1, 1, 1, 0})
        c.insert(c.end(), {0x80, v, 0x33});
    return c;
}
// SDA rises while SCL is high (the STOP); the last write turns both lines into inputs with
// direction 0x30.
std::vector<uint8_t> stop() {
    std::vector<uint8_t> c;
    for (uint8_t v : {1, 1, 1, 1, 3, 3, 3, 3})
        c.insert(c.end(), {0x80, v, 0x33});
    c.insert(c.end(), {0x80, 3, 0x30});
    return c;
}
// Clocks the byte out, releases SDA with direction 0x31, clocks in one acknowledge bit that
// becomes a reply byte, then drives SDA again.
std::vector<uint8_t> sendByte(uint8_t b) { return {0x11, 0, 0, b, 0x80, 0, 0x31, 0x27, 0x00, 0x80, 0, 0x33}; }
// Releases SDA, clocks in one byte as a reply and drives SDA again, without sending an
// acknowledge.
std::vector<uint8_t> receiveByte() { return {0x80, 0, 0x31, 0x25, 0, 0, 0x80, 0, 0x33}; }
std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

TEST(MpsseEngine, InvalidCommandsAnswerBadCommandAndTheByte) {
    Engine e;
    // Neither 0xAA nor 0xAB is a command, so each answers 0xFA and then the byte itself, released
    // by 0x87.
    e.send({0xAA, 0x87, 0xAB, 0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0xFA, 0xAA, 0xFA, 0xAB}));
}

TEST(MpsseEngine, RepliesWaitForSendImmediateOrTheLatencyTimer) {
    Engine e;
    e.send({0x81});
    EXPECT_TRUE(e.replies().empty());
    // The reply stays held until the full 1000 us latency has passed.
    e.now += 999;
    EXPECT_TRUE(e.replies().empty());
    e.now += 1;
    EXPECT_EQ(e.replies().size(), 1u);
    // Send immediate releases the new reply at once.
    e.send({0x83, 0x87});
    EXPECT_EQ(e.replies().size(), 1u);
}

TEST(MpsseEngine, CommandsMaySpanWrites) {
    Engine e;
    // The divisor command's two bytes arrive in separate writes; the value changes only when the
    // high byte completes it: 0x0095 = 149.
    e.send({0x86, 0x95});
    EXPECT_EQ(e.engine.clockDivisor(), 0);
    e.send({0x00, 0x8A, 0x97, 0x8D, 0x85});
    EXPECT_EQ(e.engine.clockDivisor(), 149);
    EXPECT_FALSE(e.engine.divideBy5());
    EXPECT_FALSE(e.engine.adaptive());
    EXPECT_FALSE(e.engine.threePhase());
    EXPECT_FALSE(e.engine.loopback());
}

TEST(MpsseEngine, NothingHappensOutsideMpsseMode) {
    Engine e;
    e.engine.setBitMode(0, 0);
    e.send({0xAA, 0x87});
    EXPECT_TRUE(e.replies().empty());
}

TEST(MpsseEngine, PinReadsGiveOutputsAndModelInputs) {
    Engine e;
    e.engine.setAcbusInputs(0x04);
    e.engine.setAdbusInputs(0x48);  // ADBUS7 low
    // Sets the ACBUS outputs, drives ADBUS with 0x33, then reads ACBUS and ADBUS.
    e.send({0x82, 0x6F, 0xF1, 0x80, 0x33, 0x33, 0x83, 0x81, 0x87});
    const auto r = e.replies();
    ASSERT_EQ(r.size(), 2u);
    // Output bits 0x6F & 0xF1 = 0x61, with the model's input bit 0x04 added: 0x65.
    EXPECT_EQ(r[0], (0x6F & 0xF1) | 0x04);
    EXPECT_EQ(r[1] & 0x80, 0);     // model input
    EXPECT_EQ(r[1] & 0x37, 0x37);  // SCL, SDA out and SDA in high, ADBUS4/5 driven high
}

TEST(I2cBusDecoding, WriteTransactionReachesTheDeviceWithAcknowledges) {
    Engine e;
    // One acknowledge reply for each of the four bytes; the address byte selects the device and is
    // not passed on as data.
    e.send(start() + sendByte(0xD2) + sendByte(0xF1) + sendByte(0x2A) + sendByte(0xB8) + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.device->written, (std::vector<uint8_t>{0xF1, 0x2A, 0xB8}));
    EXPECT_EQ(e.device->events, (std::vector<std::string>{"select-write", "stop"}));
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x00}));
    EXPECT_EQ(e.bus.startCount(), 1);
    EXPECT_EQ(e.bus.stopCount(), 1);
}

TEST(I2cBusDecoding, AbsentOrSilentDeviceDoesNotAcknowledge) {
    Engine e;
    // No device at 0xD0, so the address is not acknowledged and reads 1.
    e.send(start() + sendByte(0xD0) + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0x01}));
    // A device that refuses its address also leaves the following byte unacknowledged and receives
    // nothing.
    e.device->ackAddress = false;
    e.send(start() + sendByte(0xD2) + sendByte(0x12) + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_TRUE(e.device->written.empty());
}

TEST(I2cBusDecoding, ReadWithRepeatedStartDeliversTheDeviceByte) {
    Engine e;
    e.device->toRead = {0x3C};
    // Four acknowledges, then the data byte; the repeated START counts as a second start.
    e.send(start() + sendByte(0xD2) + sendByte(0xF1) + sendByte(0x00) + start() + sendByte(0xD3) + receiveByte() +
           stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0, 0, 0, 0, 0x3C}));
    EXPECT_EQ(e.device->events, (std::vector<std::string>{"select-write", "select-read", "stop"}));
    EXPECT_EQ(e.bus.startCount(), 2);
}

TEST(I2cBusDecoding, BlockReadContinuesWhileTheMasterAcknowledges) {
    Engine e;
    e.device->toRead = {0x10, 0x11, 0x12};
    std::vector<uint8_t> c = start() + sendByte(0xD3);
    for (int i = 0; i < 3; ++i)
        c = c + receiveByte() + std::vector<uint8_t>{0x13, 0x00, 0x00};
    // After each byte the master clocks out one 0 bit as its acknowledge, so the device hands out
    // the next byte; the replies are the address acknowledge and the three bytes.
    e.send(c + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0, 0x10, 0x11, 0x12}));
}

TEST(I2cBusDecoding, GateClosesTheSecondaryBus) {
    Engine e;
    bool open = false;
    auto tuner = std::make_shared<RecordingDevice>();
    // The gate decides whether 0xC0 is reachable at all: while it returns false the address goes
    // unacknowledged.
    e.bus.attach(0xC0, tuner, [&] { return open; });
    e.send(start() + sendByte(0xC0) + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0x01}));
    open = true;
    e.send(start() + sendByte(0xC0) + stop() + std::vector<uint8_t>{0x87});
    EXPECT_EQ(e.replies(), (std::vector<uint8_t>{0x00}));
}

TEST(RegisterFiles, SixteenAndEightBitAddressingAutoIncrement) {
    RegisterDevice16 demod;
    demod.select(false);
    for (uint8_t b : {0xF1, 0x20, 0x11, 0x22})
        demod.writeByte(b);
    EXPECT_EQ(demod.reg(0xF120), 0x11);
    EXPECT_EQ(demod.reg(0xF121), 0x22);
    demod.select(true);
    // After the two data bytes the pointer stands at 0xF122, which was never written.
    EXPECT_EQ(demod.readByte(), 0x00);  // pointer after the last write

    RegisterDevice8 tuner;
    tuner.select(false);
    for (uint8_t b : {0x05, 0xAB, 0xCD})
        tuner.writeByte(b);
    tuner.stop();
    tuner.select(false);
    tuner.writeByte(0x05);
    tuner.stop();  // a STOP between the phases keeps the pointer
    tuner.select(true);
    EXPECT_EQ(tuner.readByte(), 0xAB);
    EXPECT_EQ(tuner.readByte(), 0xCD);
}
