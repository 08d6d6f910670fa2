#pragma once
// Channel A's MPSSE engine as a 200 kHz I2C master on ADBUS0..2 and a small GPIO port.

#include <cstdint>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace hw {

struct FtdiLink;

// Waits on the clock (a long wait of the GUI thread keeps its window painted); false where no
// high-resolution counter exists.
bool DelayMicroseconds(uint64_t us);

void MpsseQueueByte(FtdiLink& link, uint8_t b);
// Sends the queued commands; while the link is marked unresponsive they stay unsent.
void MpsseFlush(FtdiLink& link);
// Waits (bounded by the channel's 1000 ms write time-out) until `count` reply bytes arrived.
// False on time-out: the engine is then purged and resynchronised before the next use. When
// that fails, transactions fail at once until a resynchronisation, tried once a second, succeeds.
bool MpsseReceive(FtdiLink& link, uint8_t* destination, uint32_t count = 1);

bool MpsseSync(FtdiLink& link);
bool InitI2cMaster(FtdiLink& link);

bool PulseNimReset(FtdiLink& link);
inline bool ResetNim(FtdiLink& link) { return PulseNimReset(link); }
uint8_t ReadGpioHigh(FtdiLink& link);
uint8_t ReadGpioLow(FtdiLink& link);
bool WriteGpioHigh(FtdiLink& link, uint8_t value, bool indicators, bool supply);
bool WriteGpioLow(FtdiLink& link, uint8_t value);
bool SetIndicatorLeds(FtdiLink& link, bool first, bool second);

// One I2C transaction built as the byte-by-byte design puts it on the bus, sent in one
// USB write and answered in one USB read.
class I2cTransaction {
public:
    // The pins' GPIO bits are those of the link's ADBUS state.
    explicit I2cTransaction(FtdiLink& link) : link_(&link) {}

    void start();
    void stop();
    void sendByte(uint8_t b);
    void receiveByte();       // eight bits in; the next STOP or ackBit supplies the ninth clock
    void ackBit();            // one acknowledge bit of value 0, driven by the master
    // START, the bytes, STOP.
    void write(std::initializer_list<uint8_t> bytes);
    // Runs the transaction; false when channel A is closed or the reply did not come.
    bool run();
    // Runs transactions back to back: each is sent in a USB write of its own, the last asks for
    // the replies, and all replies come in one read (one round trip). False as run().
    static bool runAll(std::span<I2cTransaction> transactions);
    // After run(): whether each sent byte was acknowledged, and the received bytes.
    bool acknowledged(size_t sentIndex) const { return acks_.at(sentIndex); }
    bool allAcknowledged() const;
    const std::vector<uint8_t>& received() const { return received_; }
    size_t sentCount() const { return acks_.size(); }
    // MPSSE command bytes built so far.
    size_t commandBytes() const { return commands_.size(); }

private:
    enum class Reply : uint8_t { Ack, Data };
    FtdiLink* link_;
    std::vector<uint8_t> commands_;
    std::vector<Reply> replies_;
    std::vector<bool> acks_;
    std::vector<uint8_t> received_;
    bool pendingSdaDrive_ = false;
    void pinWrite(uint8_t value, uint8_t direction);
    void flushPendingSdaDrive();
};

}  // namespace hw
