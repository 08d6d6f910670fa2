#pragma once
// The emulated receiver box behind the bridge interface: the FT2232H's devices, channel A's
// MPSSE engine with the I2C bus and its chips, channel B as a byte source.

#include "emulator/box_description.h"
#include "emulator/channel_b.h"
#include "emulator/i2c_bus.h"
#include "emulator/mpsse_engine.h"
#include "platform/d2xx.h"

#include <memory>
#include <mutex>
#include <optional>

namespace emu {

struct TransferCounters {
    uint64_t writes = 0;
    uint64_t reads = 0;
    uint64_t bytesOut = 0;
    uint64_t bytesIn = 0;
    uint64_t busNs = 0;  // I2C bus time of the channel-A writes
};

// The LNB supplies as the GPIO lines set them (volts: 0 off, 13 or 18).
struct LnbSupplies {
    int socketA = 0;                   // ACBUS4 on, ACBUS7 18 V
    std::optional<int> socketB;        // ADBUS5 on, ADBUS4 18 V; only on a Pro2 bridge (ADBUS7 low)
};

class EmulatedBox : public d2xx::Backend {
public:
    explicit EmulatedBox(BoxDescription description = defaultBox());
    ~EmulatedBox() override;

    const BoxDescription& description() const { return description_; }
    I2cBus& bus() { return bus_; }
    MpsseEngine& engine() { return engine_; }

    // Channel B's bytes.
    void setChannelBSource(std::unique_ptr<ChannelBSource> source);
    ChannelBSource* channelBSource() { return source_.get(); }

    // Channel-A transfer counters and a modelled latency per transfer (waited on the clock; the
    // description's transfer_latency, a real bridge's by default).
    TransferCounters counters() const;
    void resetCounters();
    void setTransferLatencyUs(uint64_t us) { latencyUs_ = us; }
    // Whether a channel-A write also waits, on the clock, the I2C bus time of its bits (on by default).
    void setBusTimeModelled(bool on) { busTimeModelled_ = on; }

    LnbSupplies lnbSupplies() const;

    // Faults.
    void setUnresponsive(bool on);           // writes to channel A vanish, no replies come
    void setShortWrite(uint32_t bytes);      // the next channel-A write moves only this many bytes
    void delayReplies(uint64_t us);          // channel A's answers come this much later from now
    void setDeviceBusy(uint32_t index, bool busy);

    // Bridge interface.
    d2xx::FT_STATUS deviceCount(uint32_t& count) override;
    d2xx::FT_STATUS deviceDescription(uint32_t index, std::string& text) override;
    d2xx::FT_STATUS open(uint32_t index, d2xx::FT_HANDLE& handle) override;
    d2xx::FT_STATUS close(d2xx::FT_HANDLE handle) override;
    d2xx::FT_STATUS read(d2xx::FT_HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t& done) override;
    d2xx::FT_STATUS write(d2xx::FT_HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t& done) override;
    d2xx::FT_STATUS resetDevice(d2xx::FT_HANDLE handle) override;
    d2xx::FT_STATUS purge(d2xx::FT_HANDLE handle, uint32_t mask) override;
    d2xx::FT_STATUS setTimeouts(d2xx::FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) override;
    d2xx::FT_STATUS queueStatus(d2xx::FT_HANDLE handle, uint32_t& bytes) override;
    d2xx::FT_STATUS stopInTask(d2xx::FT_HANDLE handle) override;
    d2xx::FT_STATUS restartInTask(d2xx::FT_HANDLE handle) override;
    d2xx::FT_STATUS createDeviceInfoList(uint32_t& count) override;
    d2xx::FT_STATUS deviceInfoDetail(uint32_t index, d2xx::DeviceInfoNode& node) override;
    d2xx::FT_STATUS driverVersion(d2xx::FT_HANDLE handle, uint32_t& version) override;
    d2xx::FT_STATUS libraryVersion(uint32_t& version) override;
    d2xx::FT_STATUS setLatencyTimer(d2xx::FT_HANDLE handle, uint8_t ms) override;
    d2xx::FT_STATUS setBitMode(d2xx::FT_HANDLE handle, uint8_t mask, uint8_t mode) override;
    d2xx::FT_STATUS setUsbParameters(d2xx::FT_HANDLE handle, uint32_t inSize, uint32_t outSize) override;
    std::string versionText() const override { return "emulated box"; }

private:
    struct Device {
        BridgeDevice info;
        bool channelA = false;
        bool open = false;
        uint32_t readTimeoutMs = 0;
        uint32_t writeTimeoutMs = 0;
    };
    static constexpr d2xx::FT_HANDLE HandleBase = 0x2A40;

    Device* deviceOf(d2xx::FT_HANDLE handle);
    d2xx::FT_STATUS setReadingStopped(d2xx::FT_HANDLE handle, bool stopped);
    void modelLatency();
    // Channel A's answers are held back now (delayReplies, or a late_replies span).
    bool repliesHeld(uint64_t nowUs) const;

    BoxDescription description_;
    std::vector<Device> devices_;
    I2cBus bus_;
    MpsseEngine engine_;
    std::unique_ptr<ChannelBSource> source_;

    mutable std::mutex tableMutex_;
    mutable std::mutex channelAMutex_;
    std::mutex channelBMutex_;
    TransferCounters counters_;
    uint64_t latencyUs_ = 0;  // set from the description
    bool busTimeModelled_ = true;
    uint64_t busNsCarry_ = 0;  // bus time not yet waited (under a microsecond)
    bool unresponsive_ = false;
    uint32_t shortWrite_ = 0;
    uint64_t repliesHeldUntil_ = 0;
    uint64_t startUs_ = 0;           // when the box was made: the description's times count from it
    uint64_t channelAWrites_ = 0;    // writes to channel A so far (the description's short writes)
};

}  // namespace emu
