/*
 * Emulates the bridge's device interface. Each per-handle call first checks the handle against the
 * device table, then sends channel-A work to the MPSSE engine under channelAMutex_ and channel-B
 * work to the ChannelBSource under channelBMutex_. Channel-A writes pass through the fault
 * settings and are added to counters_, then wait the modelled bus time and latency. Reads poll
 * until the buffer is full or the read timeout passes, and drop the channel lock between polls so
 * that other calls can run. tableMutex_ guards the open and busy flags.
 */
#include "emulator/emulated_box.h"

#include "platform/clock.h"

#include <cstring>

namespace emu {

using namespace d2xx;

EmulatedBox::EmulatedBox(BoxDescription description)
    : description_(std::move(description)), engine_(bus_) {
    // A device is channel A only when its description ends in " A"; every other device is treated
    // as channel B.
    for (const BridgeDevice& d : description_.devices) {
        Device dev;
        dev.info = d;
        const auto& name = d.description;
        dev.channelA = name.size() >= 2 && name.compare(name.size() - 2, 2, " A") == 0;
        devices_.push_back(dev);
    }
    // Only bits 1 to 3 of acbusInputs reach the engine; the other ACBUS input bits read as zero.
    engine_.setAcbusInputs(static_cast<uint8_t>(description_.acbusInputs & 0x0E));
    // ADBUS bits 3 and 6 always read high, and bit 7 follows the description's adbus7.
    engine_.setAdbusInputs(static_cast<uint8_t>(0x48 | (description_.adbus7 ? 0x80 : 0x00)));
    unresponsive_ = description_.unresponsive;
    latencyUs_ = description_.transferLatencyUs;
    // This is the origin for the description's late-reply windows checked in repliesHeld.
    startUs_ = platform::clock().nowMicroseconds();
}

// Replies are held before the delayReplies deadline or inside any window [start + fromMs, start +
// fromMs + forMs). For example, fromMs 500 and forMs 200 hold replies from 500 ms to 700 ms after
// construction.
bool EmulatedBox::repliesHeld(uint64_t nowUs) const {
    if (nowUs < repliesHeldUntil_)
        return true;
    for (const auto& late : description_.channelAFaults.lateReplies) {
        const uint64_t from = startUs_ + late.fromMs * 1000;
        if (nowUs >= from && nowUs < from + late.forMs * 1000)
            return true;
    }
    return false;
}

EmulatedBox::~EmulatedBox() = default;

void EmulatedBox::setChannelBSource(std::unique_ptr<ChannelBSource> source) {
    std::lock_guard lock(channelBMutex_);
    source_ = std::move(source);
}

TransferCounters EmulatedBox::counters() const {
    std::lock_guard lock(channelAMutex_);
    return counters_;
}

void EmulatedBox::resetCounters() {
    std::lock_guard lock(channelAMutex_);
    counters_ = TransferCounters{};
}

LnbSupplies EmulatedBox::lnbSupplies() const {
    std::lock_guard lock(channelAMutex_);
    LnbSupplies s;
    // Only lines that are both set as outputs and driven high count as on.
    const uint8_t ac = engine_.acbusValue() & engine_.acbusDirection();
    if (ac & 0x10)
        s.socketA = (ac & 0x80) ? 18 : 13;
    // When adbus7 is set, socketB stays empty. Otherwise ADBUS5 off gives 0, and for example ad =
    // 0x30 gives 18.
    if (!description_.adbus7) {
        const uint8_t ad = engine_.adbusValue() & engine_.adbusDirection();
        s.socketB = (ad & 0x20) ? ((ad & 0x10) ? 18 : 13) : 0;
    }
    return s;
}

void EmulatedBox::setUnresponsive(bool on) {
    std::lock_guard lock(channelAMutex_);
    unresponsive_ = on;
}

void EmulatedBox::setShortWrite(uint32_t bytes) {
    std::lock_guard lock(channelAMutex_);
    shortWrite_ = bytes;
}

void EmulatedBox::delayReplies(uint64_t us) {
    std::lock_guard lock(channelAMutex_);
    // This replaces any earlier deadline, so a shorter delay can also end a longer one sooner.
    repliesHeldUntil_ = platform::clock().nowMicroseconds() + us;
}

void EmulatedBox::setDeviceBusy(uint32_t index, bool busy) {
    std::lock_guard lock(tableMutex_);
    // An index out of range is ignored. A busy device makes open fail.
    if (index < devices_.size())
        devices_[index].info.busy = busy;
}

// Handles are HandleBase + index. A handle that is out of range or closed gives null, so every
// per-handle call answers FT_INVALID_HANDLE for it.
EmulatedBox::Device* EmulatedBox::deviceOf(FT_HANDLE handle) {
    std::lock_guard lock(tableMutex_);
    if (handle < HandleBase || handle - HandleBase >= devices_.size())
        return nullptr;
    Device& d = devices_[handle - HandleBase];
    return d.open ? &d : nullptr;
}

void EmulatedBox::modelLatency() {
    if (latencyUs_ > 0)
        platform::clock().sleepMicroseconds(latencyUs_);
}

FT_STATUS EmulatedBox::deviceCount(uint32_t& count) {
    std::lock_guard lock(tableMutex_);
    count = static_cast<uint32_t>(devices_.size());
    return FT_OK;
}

FT_STATUS EmulatedBox::deviceDescription(uint32_t index, std::string& text) {
    std::lock_guard lock(tableMutex_);
    if (index >= devices_.size())
        return FT_DEVICE_NOT_FOUND;
    if (devices_[index].info.unreadable)
        return FT_DEVICE_NOT_OPENED;
    text = devices_[index].info.description;
    return FT_OK;
}

// Each device can be open only once. For example, index 1 opens as handle 0x2A41.
FT_STATUS EmulatedBox::open(uint32_t index, FT_HANDLE& handle) {
    std::lock_guard lock(tableMutex_);
    if (index >= devices_.size())
        return FT_DEVICE_NOT_FOUND;
    Device& d = devices_[index];
    if (d.info.busy || d.open)
        return FT_DEVICE_NOT_OPENED;
    d.open = true;
    handle = HandleBase + index;
    return FT_OK;
}

FT_STATUS EmulatedBox::close(FT_HANDLE handle) {
    std::lock_guard lock(tableMutex_);
    if (handle < HandleBase || handle - HandleBase >= devices_.size() || !devices_[handle - HandleBase].open)
        return FT_INVALID_HANDLE;
    devices_[handle - HandleBase].open = false;
    return FT_OK;
}

FT_STATUS EmulatedBox::read(FT_HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    platform::Clock& clock = platform::clock();
    const uint64_t start = clock.nowMicroseconds();
    // A timeout of 0 still makes one pass, because the elapsed time is always >= 0.
    const uint64_t timeoutUs = uint64_t(d->readTimeoutMs) * 1000;
    if (d->channelA) {
        for (;;) {
            {
                std::lock_guard lock(channelAMutex_);
                const uint64_t now = clock.nowMicroseconds();
                // While replies are held, nothing is read, even if the engine has bytes waiting.
                if (!repliesHeld(now))
                    done += static_cast<uint32_t>(engine_.read(buffer + done, count - done, now));
            }
            if (done == count || clock.nowMicroseconds() - start >= timeoutUs)
                break;
            // This point is reached with no channel lock held, so writes on other threads can feed
            // the engine between polls.
            clock.yieldPoll();
        }
        std::lock_guard lock(channelAMutex_);
        // Only reads that got bytes are counted and wait the modelled latency.
        if (done > 0) {
            ++counters_.reads;
            counters_.bytesIn += done;
        }
        if (done > 0)
            modelLatency();
        return FT_OK;
    }
    for (;;) {
        {
            std::lock_guard lock(channelBMutex_);
            // With no source set, the read succeeds at once with nothing.
            if (!source_)
                return FT_OK;
            const uint64_t now = clock.nowMicroseconds();
            // An unplugged source fails the read, even when earlier passes already put bytes into
            // the buffer and counted them in done.
            if (source_->unplugged(now))
                return FT_IO_ERROR;
            done += source_->read(buffer + done, count - done, now);
        }
        if (done == count || clock.nowMicroseconds() - start >= timeoutUs)
            return FT_OK;
        clock.yieldPoll();
    }
}

FT_STATUS EmulatedBox::write(FT_HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t& done) {
    done = 0;
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    if (!d->channelA) {
        // The bytes are reported as written and then dropped.
        done = count;  // channel B takes no commands of the program
        return FT_OK;
    }
    uint64_t busUs = 0;
    {
        std::lock_guard lock(channelAMutex_);
        // n is the smallest of count, the one-shot shortWrite_ (cleared once used), and any
        // description short write whose number matches this write. For example, {write 3, bytes 2}
        // with count 10 makes the third channel-A write report done = 2.
        uint32_t n = count;
        if (shortWrite_ > 0) {
            n = std::min(count, shortWrite_);
            shortWrite_ = 0;
        }
        // Writes are numbered from 1 and counted even while unresponsive, so the description's
        // numbering is unaffected by that fault.
        ++channelAWrites_;
        for (const auto& shortWrite : description_.channelAFaults.shortWrites)
            if (shortWrite.write == channelAWrites_)
                n = std::min(n, shortWrite.bytes);
        // When unresponsive, the bytes are still counted and reported done, but the engine never
        // sees them.
        if (!unresponsive_)
            engine_.write(buffer, n, platform::clock().nowMicroseconds());
        ++counters_.writes;
        counters_.bytesOut += n;
        done = n;
        // The bus time is always added to the counters; it is waited on only when modelling is on.
        const uint64_t busNs = engine_.takeBusTimeNs();
        counters_.busNs += busNs;
        if (busTimeModelled_) {
            // Whole microseconds are waited and the remainder carried. For example, 2500 ns waits
            // 2 µs and carries 500; a following 700 ns makes 1200, waits 1 µs and carries 200.
            busNsCarry_ += busNs;
            busUs = busNsCarry_ / 1000;
            busNsCarry_ %= 1000;
        }
    }
    // This wait happens after the channel lock is released, so reads can proceed meanwhile.
    if (busUs > 0)
        platform::clock().sleepMicroseconds(busUs);
    modelLatency();
    return FT_OK;
}

FT_STATUS EmulatedBox::resetDevice(FT_HANDLE handle) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    // Channel A clears both the reply and command queues; channel B is left untouched.
    if (d->channelA) {
        std::lock_guard lock(channelAMutex_);
        engine_.purgeReplies();
        engine_.purgeCommands();
    }
    return FT_OK;
}

FT_STATUS EmulatedBox::purge(FT_HANDLE handle, uint32_t mask) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    if (d->channelA) {
        std::lock_guard lock(channelAMutex_);
        if (mask & FT_PURGE_RX)
            engine_.purgeReplies();
        if (mask & FT_PURGE_TX)
            engine_.purgeCommands();
    } else if (mask & FT_PURGE_RX) {
        std::lock_guard lock(channelBMutex_);
        if (source_)
            source_->purge(platform::clock().nowMicroseconds());
    }
    return FT_OK;
}

FT_STATUS EmulatedBox::setTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    // read uses readTimeoutMs as its polling limit.
    d->readTimeoutMs = readMs;
    d->writeTimeoutMs = writeMs;
    return FT_OK;
}

FT_STATUS EmulatedBox::queueStatus(FT_HANDLE handle, uint32_t& bytes) {
    bytes = 0;
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    const uint64_t now = platform::clock().nowMicroseconds();
    if (d->channelA) {
        std::lock_guard lock(channelAMutex_);
        // While replies are held, 0 is reported even if the engine has bytes waiting.
        bytes = !repliesHeld(now) ? static_cast<uint32_t>(engine_.available(now)) : 0;
        return FT_OK;
    }
    std::lock_guard lock(channelBMutex_);
    if (source_) {
        if (source_->unplugged(now))
            return FT_IO_ERROR;
        bytes = source_->available(now);
    }
    return FT_OK;
}

FT_STATUS EmulatedBox::stopInTask(FT_HANDLE handle) { return setReadingStopped(handle, true); }

FT_STATUS EmulatedBox::restartInTask(FT_HANDLE handle) { return setReadingStopped(handle, false); }

FT_STATUS EmulatedBox::setReadingStopped(FT_HANDLE handle, bool stopped) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    // Stopping or restarting reading only affects the channel-B source.
    if (!d->channelA) {
        std::lock_guard lock(channelBMutex_);
        if (source_)
            source_->setStopped(stopped, platform::clock().nowMicroseconds());
    }
    return FT_OK;
}

FT_STATUS EmulatedBox::createDeviceInfoList(uint32_t& count) { return deviceCount(count); }

FT_STATUS EmulatedBox::deviceInfoDetail(uint32_t index, DeviceInfoNode& node) {
    std::lock_guard lock(tableMutex_);
    if (index >= devices_.size())
        return FT_DEVICE_NOT_FOUND;
    const Device& d = devices_[index];
    // Flags bit 0 is set while the device is open, and DeviceHandle is 0 while it is closed.
    node.Flags = d.open ? 1u : 0u;
    node.DeviceType = 6;  // FT2232H
    node.ID = 0x04036010;
    node.LocID = 0x2100 + index;
    // The serial number is the same for every device except the final channel letter, A or B.
    std::snprintf(node.SerialNumber, sizeof node.SerialNumber, "VK%04u%c", 1u, d.channelA ? 'A' : 'B');
    std::strncpy(node.Description, d.info.description.c_str(), sizeof node.Description - 1);
    node.DeviceHandle = d.open ? HandleBase + index : 0;
    return FT_OK;
}

FT_STATUS EmulatedBox::driverVersion(FT_HANDLE handle, uint32_t& version) {
    if (!deviceOf(handle))
        return FT_INVALID_HANDLE;
    version = description_.driverVersion;
    return FT_OK;
}

FT_STATUS EmulatedBox::libraryVersion(uint32_t& version) {
    // When the library is marked missing, version is left untouched.
    if (description_.libraryMissing)
        return FT_OTHER_ERROR;
    version = description_.libraryVersion;
    return FT_OK;
}

FT_STATUS EmulatedBox::setLatencyTimer(FT_HANDLE handle, uint8_t ms) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    // Only the channel-A engine has a latency setting, so channel B ignores this call.
    if (d->channelA) {
        std::lock_guard lock(channelAMutex_);
        engine_.setLatencyMs(ms);
    }
    return FT_OK;
}

FT_STATUS EmulatedBox::setBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) {
    Device* d = deviceOf(handle);
    if (!d)
        return FT_INVALID_HANDLE;
    if (d->channelA) {
        std::lock_guard lock(channelAMutex_);
        engine_.setBitMode(mask, mode);
    }
    return FT_OK;
}

// The buffer sizes are ignored; only the handle is checked.
FT_STATUS EmulatedBox::setUsbParameters(FT_HANDLE handle, uint32_t, uint32_t) {
    return deviceOf(handle) ? FT_OK : FT_INVALID_HANDLE;
}

}  // namespace emu
