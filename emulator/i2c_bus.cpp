/*
 * Models an I2C bus from the master's line levels. drive() turns each SCL/SDA change into a rise,
 * fall, START or STOP event. A state machine shifts address and data bits in on rises and acts on
 * falls: it selects the device in the slot matching the address byte, hands it written bytes, and
 * shifts its read bytes out one bit at a time. slaveLow_ is the device pulling SDA low, for an ACK
 * or a zero read bit. The register devices take the first byte(s) of a write transaction as a
 * pointer, write at it, and advance it.
 */
#include "emulator/i2c_bus.h"

namespace emu {

// A read selection keeps the pointer, so a write-then-read transaction reads from the address just
// written.
bool RegisterDevice16::select(bool read) {
    if (!read)
        phase_ = 0;
    return true;
}

// Phase 0 takes the high byte and phase 1 the low byte; later bytes are data. For example, 0x12
// 0x34 0xAB writes 0xAB at 0x1234 and leaves the pointer at 0x1235. The refused pointer NACKs its
// low address byte and every data byte.
bool RegisterDevice16::writeByte(uint8_t b) {
    switch (phase_) {
    case 0:
        pointer_ = static_cast<uint16_t>(b << 8);
        phase_ = 1;
        break;
    case 1:
        pointer_ = static_cast<uint16_t>(pointer_ | b);
        phase_ = 2;
        if (pointer_ == refused_)
            return false;
        break;
    default:
        if (pointer_ == refused_)
            return false;
        writeLog_.emplace_back(pointer_, b);
        onWrite(pointer_, b);
        ++pointer_;
        break;
    }
    return true;
}

// Reads advance the pointer too; the 16-bit pointer wraps from 0xFFFF to 0.
uint8_t RegisterDevice16::readByte() { return onRead(pointer_++); }

bool RegisterDevice8::select(bool read) {
    addressed_ = !read;
    return true;
}

// The first byte after a write selection is the pointer; each later byte is data at the pointer,
// which then advances.
bool RegisterDevice8::writeByte(uint8_t b) {
    if (addressed_) {
        pointer_ = b;
        addressed_ = false;
    } else {
        writeLog_.emplace_back(pointer_, b);
        onWrite(pointer_, b);
        ++pointer_;
    }
    return true;
}

uint8_t RegisterDevice8::readByte() { return onRead(pointer_++); }

// Bit 0 (read/write) is dropped, so 0x78 and 0x79 share a slot. Attaching again replaces the slot
// and clears its silenced flag.
void I2cBus::attach(uint8_t address, std::shared_ptr<I2cDevice> device, std::function<bool()> gate) {
    slots_[static_cast<uint8_t>(address & 0xFE)] = Slot{std::move(device), std::move(gate), false};
}

void I2cBus::detach(uint8_t address) { slots_.erase(static_cast<uint8_t>(address & 0xFE)); }

I2cDevice* I2cBus::device(uint8_t address) const {
    auto it = slots_.find(static_cast<uint8_t>(address & 0xFE));
    return it == slots_.end() ? nullptr : it->second.device.get();
}

void I2cBus::setSilenced(uint8_t address, bool silenced) {
    auto it = slots_.find(static_cast<uint8_t>(address & 0xFE));
    if (it != slots_.end())
        it->second.silenced = silenced;
}

// On a rise, SDA is updated before the bits are sampled. On a fall, the state machine runs before
// SDA changes, so an SDA change that comes with the fall is not taken as START or STOP.
void I2cBus::drive(bool scl, bool sda) {
    // Data is set up before a rising clock and held after a falling one.
    if (scl && !scl_) {
        masterSda_ = sda;
        scl_ = true;
        ++pulses_;
        onRise();
        return;
    }
    if (!scl && scl_) {
        scl_ = false;
        onFall();
        masterSda_ = sda;
        return;
    }
    const bool before = sdaLine();
    masterSda_ = sda;
    const bool after = sdaLine();
    // An SDA change while SCL is high is a bus condition: falling is START, rising is STOP.
    if (scl_ && before != after) {
        if (!after)
            onStart();
        else
            onStop();
    }
}

// A repeated START leaves active_ selected; it is stopped only if the next address selects a
// different device.
void I2cBus::onStart() {
    ++starts_;
    slaveLow_ = false;
    state_ = State::Address;
    bits_ = 0;
    shift_ = 0;
}

void I2cBus::onStop() {
    ++stops_;
    slaveLow_ = false;
    if (active_)
        active_->stop();
    active_ = nullptr;
    state_ = State::Idle;
}

void I2cBus::onRise() {
    switch (state_) {
    case State::Address:
    case State::Write:
        shift_ = static_cast<uint8_t>((shift_ << 1) | (sdaLine() ? 1 : 0));
        ++bits_;
        break;
    case State::Read:
        ++bits_;
        break;
    case State::ReadAck:
        // The master acknowledges by holding SDA low on this clock.
        masterAck_ = !sdaLine();
        break;
    default:
        break;
    }
}

// Bits go out MSB first, and the device pulls SDA low for a zero. For example, readByte_ 0xA0 with
// bits_ 1 gives bit 6 = 0, so SDA is pulled low.
void I2cBus::driveReadBit() { slaveLow_ = ((readByte_ >> (7 - bits_)) & 1) == 0; }

void I2cBus::onFall() {
    switch (state_) {
    case State::Address:
        if (bits_ == 8) {
            reading_ = (shift_ & 1) != 0;
            auto it = slots_.find(static_cast<uint8_t>(shift_ & 0xFE));
            I2cDevice* target = nullptr;
            // A slot is used only when it is not silenced and its gate, if any, allows it. A
            // select that returns false leaves SDA released, which is a NACK.
            if (it != slots_.end() && !it->second.silenced && (!it->second.gate || it->second.gate()))
                target = it->second.device.get();
            if (active_ && active_ != target)
                active_->stop();
            active_ = (target && target->select(reading_)) ? target : nullptr;
            slaveLow_ = active_ != nullptr;
            state_ = State::AckAddress;
        }
        break;
    case State::AckAddress:
        slaveLow_ = false;
        bits_ = 0;
        shift_ = 0;
        // With no device, the rest of the transaction is ignored until the next START.
        if (!active_) {
            state_ = State::Idle;
        } else if (reading_) {
            // The first byte is fetched now, so its top bit is on SDA before the master's first
            // rise.
            readByte_ = active_->readByte();
            state_ = State::Read;
            driveReadBit();
        } else {
            state_ = State::Write;
        }
        break;
    case State::Write:
        if (bits_ == 8) {
            // The device's writeByte result becomes the ACK (true) or the NACK (false).
            slaveLow_ = active_->writeByte(shift_);
            state_ = State::AckWrite;
        }
        break;
    case State::AckWrite:
        slaveLow_ = false;
        bits_ = 0;
        shift_ = 0;
        state_ = State::Write;
        break;
    case State::Read:
        if (bits_ == 8) {
            // SDA is released so the master can drive the ACK bit.
            slaveLow_ = false;
            masterAck_ = false;
            state_ = State::ReadAck;
        } else {
            driveReadBit();
        }
        break;
    case State::ReadAck:
        // An ACK fetches the next byte; a NACK ends the read, and the device stays active until
        // STOP.
        if (masterAck_) {
            readByte_ = active_->readByte();
            bits_ = 0;
            state_ = State::Read;
            driveReadBit();
        } else {
            state_ = State::Idle;
        }
        break;
    case State::Idle:
        break;
    }
}

}  // namespace emu
