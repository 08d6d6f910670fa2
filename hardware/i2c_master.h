#pragma once
// Channel A's MPSSE engine as a 200 kHz I2C master on ADBUS0..2 and a small GPIO port.

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <vector>

namespace hw {

extern uint32_t MpsseQueueLength;
extern uint8_t AdbusPinState;
extern uint32_t I2cClockDivisor;
// Serialises bus use: held by every register transaction, the reset pulse and the ADBUS write.
extern std::recursive_mutex I2cLock;

// Busy wait on the clock; false where no high-resolution counter exists.
bool DelayMicroseconds(uint64_t us);

void MpsseQueueByte(uint8_t b);
void MpsseFlush();
// Waits (bounded by the channel's 1000 ms write time-out) until `count` reply bytes arrived.
// False on time-out: the engine is then purged and resynchronised before the next use.
bool MpsseReceive(uint8_t* destination, uint32_t count = 1);

bool MpsseSync();
bool InitI2cMaster();

bool PulseNimReset();
inline bool ResetNim() { return PulseNimReset(); }
uint8_t ReadGpioHigh();
uint8_t ReadGpioLow();
bool WriteGpioHigh(uint8_t value, bool indicators, bool supply);
bool WriteGpioLow(uint8_t value);
bool SetIndicatorLeds(bool first, bool second);

// One I2C transaction built as the byte-by-byte design puts it on the bus, sent in one
// USB write and answered in one USB read.
class I2cTransaction {
public:
    void start();
    void stop();
    void sendByte(uint8_t b);
    void receiveByte();       // eight bits in; the next STOP or ackBit supplies the ninth clock
    void ackBit();            // one acknowledge bit of value 0, driven by the master
    // START, the bytes, STOP.
    void write(std::initializer_list<uint8_t> bytes);
    // Runs the transaction; false when channel A is closed or the reply did not come.
    bool run();
    // After run(): whether each sent byte was acknowledged, and the received bytes.
    bool acknowledged(size_t sentIndex) const { return acks_.at(sentIndex); }
    bool allAcknowledged() const;
    const std::vector<uint8_t>& received() const { return received_; }
    size_t sentCount() const { return acks_.size(); }

private:
    enum class Reply : uint8_t { Ack, Data };
    std::vector<uint8_t> commands_;
    std::vector<Reply> replies_;
    std::vector<bool> acks_;
    std::vector<uint8_t> received_;
    bool pendingSdaDrive_ = false;
    void pinWrite(uint8_t value, uint8_t direction);
    void flushPendingSdaDrive();
};

void ResetI2cMasterState();

}  // namespace hw
