/*
 * Interprets the bytes the host writes in MPSSE mode, turning pin commands into SCL and SDA levels
 * on the I2C bus and collecting reply bytes. write buffers bytes until a whole command has
 * arrived, execute runs it, and the bit commands toggle ADBUS bit 0 (SCL) and bit 1 (SDA) through
 * applyPins. Replies wait in held_ until a 0x87 command or the latency timer moves them to
 * released_, from which read takes them. Bus time is counted apart, from clocked bits and the
 * bus's START and STOP counts.
 */
#include "emulator/mpsse_engine.h"

namespace emu {

void MpsseEngine::setBitMode(uint8_t mask, uint8_t mode) {
    (void)mask;
    // Only mode 0x02 turns the engine on; mode 0 also drops any partly received command, and the
    // mask is ignored.
    mpsse_ = (mode == 0x02);
    if (mode == 0)
        pending_.clear();
}

void MpsseEngine::reset() {
    mpsse_ = false;
    pending_.clear();
    purgeReplies();
}

// Returns how many bytes the command at `at` takes, or 0 while its bytes have not all arrived; any
// opcode not listed counts as one byte.
size_t MpsseEngine::commandLength(size_t at) const {
    const size_t left = pending_.size() - at;
    switch (pending_[at]) {
    case 0x80:
    case 0x82:
    case 0x86:
    case 0x13:
    case 0x25:
        return left >= 3 ? 3 : 0;
    case 0x27:
        return left >= 2 ? 2 : 0;
    case 0x11: {
        if (left < 3)
            return 0;
        // A length field of n means n + 1 data bytes after the three-byte header: 0x11 0x01 0x00
        // needs 2 data bytes, 5 bytes in all.
        const size_t n = 3 + 1 + (pending_[at + 1] | (pending_[at + 2] << 8));
        return left >= n ? n : 0;
    }
    default:
        return 1;
    }
}

void MpsseEngine::write(const uint8_t* bytes, size_t count, uint64_t nowUs) {
    // The time is kept even with MPSSE off, so replies queued later carry it; bytes written with
    // MPSSE off are dropped.
    now_ = nowUs;
    if (!mpsse_)
        return;
    pending_.insert(pending_.end(), bytes, bytes + count);
    size_t pos = 0;
    // Runs every complete command; a command cut off by the end of this write stays in pending_
    // and is finished by the next write.
    while (pos < pending_.size()) {
        const size_t n = commandLength(pos);
        if (n == 0)
            break;
        execute(&pending_[pos]);
        pos += n;
    }
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(pos));
}

// The latency timer runs from the oldest byte still held, so bytes added later do not push the
// release back.
void MpsseEngine::reply(uint8_t b, uint64_t nowUs) {
    if (held_.empty())
        heldSince_ = nowUs;
    held_.push_back(b);
}

size_t MpsseEngine::available(uint64_t nowUs) {
    // With the default 16 ms, a first reply held at 1000 us is released once nowUs reaches 17000.
    if (!held_.empty() && nowUs - heldSince_ >= uint64_t(latencyMs_) * 1000) {
        released_.insert(released_.end(), held_.begin(), held_.end());
        held_.clear();
    }
    return released_.size();
}

size_t MpsseEngine::read(uint8_t* destination, size_t count, uint64_t nowUs) {
    available(nowUs);
    size_t n = 0;
    while (n < count && !released_.empty()) {
        destination[n++] = released_.front();
        released_.pop_front();
    }
    return n;
}

void MpsseEngine::applyPins() {
    // A pin set as input reads as released (high), so SCL and SDA only go low when bit 0 or bit 1
    // is an output driven to 0.
    const bool scl = (adbusDir_ & 0x01) ? (adbusValue_ & 0x01) != 0 : true;
    const bool sda = sdaOut();
    bus_.drive(scl, sda);
}

bool MpsseEngine::sdaOut() const { return (adbusDir_ & 0x02) ? (adbusValue_ & 0x02) != 0 : true; }

void MpsseEngine::setAdbus(uint8_t value, uint8_t direction) {
    adbusValue_ = value;
    adbusDir_ = direction;
    applyPins();
}

uint64_t MpsseEngine::sclPeriodNs() const {
    const uint64_t baseHz = divideBy5_ ? 12'000'000 : 60'000'000;
    // With divide-by-5 on (12 MHz) and divisor 29 the period is 30 * 2 * 1e9 / 12e6 = 5000 ns; off
    // (60 MHz) with divisor 59 it is 2000 ns.
    const uint64_t ns = (uint64_t(divisor_) + 1) * 2 * 1'000'000'000 / baseHz;
    return threePhase_ ? ns * 3 / 2 : ns;
}

uint64_t MpsseEngine::takeBusTimeNs() {
    // START and STOP conditions since the last call cost one period each: one byte written with
    // its acknowledge bit between a START and a STOP is 9 + 2 = 11 periods.
    const uint64_t conditions = uint64_t(bus_.startCount()) + uint64_t(bus_.stopCount());
    const uint64_t bits = clockedBits_ + (conditions - conditionsSeen_);
    conditionsSeen_ = conditions;
    clockedBits_ = 0;
    return bits * sclPeriodNs();
}

void MpsseEngine::clockOutBit(bool bit) {
    ++clockedBits_;
    // SCL is pulled low and SDA set to the bit in one step, so SDA never changes while SCL is high
    // and the bus does not see a START or STOP mid-byte.
    adbusValue_ = static_cast<uint8_t>((adbusValue_ & ~0x03) | (bit ? 0x02 : 0x00));
    applyPins();
    adbusValue_ |= 0x01;
    applyPins();
    adbusValue_ &= static_cast<uint8_t>(~0x01);
    applyPins();
}

bool MpsseEngine::clockInBit() {
    ++clockedBits_;
    adbusValue_ |= 0x01;
    applyPins();
    const bool bit = bus_.sdaLine();  // sampled on the falling edge
    adbusValue_ &= static_cast<uint8_t>(~0x01);
    applyPins();
    return bit;
}

uint8_t MpsseEngine::readAdbus() const {
    uint8_t inputs = static_cast<uint8_t>(adbusInputs_ | 0x30);
    // Bits 4 and 5 always read high; bit 0 follows the SCL line, and bits 1 and 2 both follow the
    // wired SDA line, so a slave's acknowledge shows on either.
    inputs = static_cast<uint8_t>((inputs & ~0x07) | (bus_.sclLine() ? 0x01 : 0) | (bus_.sdaLine() ? 0x06 : 0));
    // Output pins read back what was driven, input pins the levels above.
    return static_cast<uint8_t>((adbusValue_ & adbusDir_) | (inputs & ~adbusDir_));
}

uint8_t MpsseEngine::readAcbus() const {
    return static_cast<uint8_t>((acbusValue_ & acbusDir_) | (acbusInputs_ & ~acbusDir_));
}

void MpsseEngine::execute(const uint8_t* c) {
    switch (c[0]) {
    case 0x80:
        setAdbus(c[1], c[2]);
        break;
    case 0x82:
        acbusValue_ = c[1];
        acbusDir_ = c[2];
        // Every ACBUS value is logged, even when it repeats the last.
        acbusHistory_.push_back(c[1]);
        break;
    case 0x81:
        reply(readAdbus(), now_);
        break;
    case 0x83:
        reply(readAcbus(), now_);
        break;
    case 0x86:
        divisor_ = static_cast<uint16_t>(c[1] | (c[2] << 8));
        break;
    case 0x87:
        released_.insert(released_.end(), held_.begin(), held_.end());
        held_.clear();
        break;
    case 0x8A: divideBy5_ = false; break;
    case 0x8B: divideBy5_ = true; break;
    case 0x96: adaptive_ = true; break;
    case 0x97: adaptive_ = false; break;
    case 0x8C: threePhase_ = true; break;
    case 0x8D: threePhase_ = false; break;
    case 0x84: loopback_ = true; break;
    case 0x85: loopback_ = false; break;
    case 0x11: {
        // Bytes are sent most significant bit first, one clockOutBit each.
        const size_t n = 1 + (c[1] | (c[2] << 8));
        for (size_t i = 0; i < n; ++i)
            for (int b = 7; b >= 0; --b)
                clockOutBit(((c[3 + i] >> b) & 1) != 0);
        break;
    }
    case 0x13: {
        // The low three bits give 1 to 8 bits, taken from the top of the data byte down.
        const int n = (c[1] & 0x07) + 1;
        for (int b = 7; b > 7 - n; --b)
            clockOutBit(((c[2] >> b) & 1) != 0);
        break;
    }
    case 0x25: {
        const size_t n = 1 + (c[1] | (c[2] << 8));
        for (size_t i = 0; i < n; ++i) {
            uint8_t v = 0;
            for (int b = 0; b < 8; ++b)
                v = static_cast<uint8_t>((v << 1) | (clockInBit() ? 1 : 0));
            reply(v, now_);
        }
        break;
    }
    case 0x27: {
        const int n = (c[1] & 0x07) + 1;
        uint8_t v = 0;
        for (int b = 0; b < n; ++b)
            v = static_cast<uint8_t>((v << 1) | (clockInBit() ? 1 : 0));
        reply(v, now_);
        break;
    }
    default:
        // An opcode without a case here answers 0xFA followed by the opcode itself.
        reply(0xFA, now_);
        reply(c[0], now_);
        break;
    }
}

}  // namespace emu
