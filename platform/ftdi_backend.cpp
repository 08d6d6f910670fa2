// The bridge interface over libftdi for a real FT2232H box. Each channel is one libftdi
// context on its own interface; channel B is read by a USB thread into a ring buffer, which
// gives the queue count and the stop and restart of reading. The USB thread holds the
// channel's port while it reads; everything else that touches the port waits for that read
// (a libftdi context is not to be used from two threads at once).

#include "platform/ftdi_usb.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace d2xx {
namespace {

constexpr size_t RingLimit = 8 * 1024 * 1024;  // bytes kept for channel B before the oldest go

struct ListEntry {
    size_t device = 0;  // its place in FtdiUsb::list()
    uint32_t location = 0;
    bool channelA = true;
    std::string description;
};

struct Channel {
    std::unique_ptr<FtdiPort> port;
    // Held while the port is in use: by the USB thread for each read and the bytes it
    // adds to the ring, by the program's thread for every other call.
    std::mutex portMutex;
    std::atomic<int> portWanted{0};  // program calls waiting for the port: the USB thread lets them in
    bool channelA = true;
    uint32_t entry = 0;
    uint32_t readTimeoutMs = 0;
    // Channel A: bytes fetched from the chip, not yet read by the program.
    std::vector<uint8_t> pendingA;
    // Channel B: the ring filled by the USB thread.
    std::mutex ringMutex;
    std::condition_variable ringReady;
    std::deque<uint8_t> ring;
    std::atomic<bool> stopped{false};
    // A failed USB read not yet reported: the next read or queue count that finds the ring
    // empty reports it once; a read of the USB thread that works clears it.
    std::atomic<bool> failed{false};
    std::atomic<bool> quit{false};
    std::thread reader;
};

// The port for a call of the program's thread, after the USB thread's read in progress.
std::unique_lock<std::mutex> usePort(Channel& ch) {
    ++ch.portWanted;
    std::unique_lock lock(ch.portMutex);
    --ch.portWanted;
    return lock;
}

class LibftdiBackend : public Backend {
public:
    LibftdiBackend(std::unique_ptr<FtdiUsb> usb, uint16_t vendor, uint16_t product)
        : usb_(std::move(usb)), vendor_(vendor), product_(product) {}

    ~LibftdiBackend() override {
        for (auto& [handle, ch] : channels_)
            shut(*ch);
        channels_.clear();
    }

    FT_STATUS deviceCount(uint32_t& count) override {
        enumerate();
        count = static_cast<uint32_t>(list_.size());
        return FT_OK;
    }

    FT_STATUS deviceDescription(uint32_t index, std::string& text) override {
        if (list_.empty())
            enumerate();
        if (index >= list_.size())
            return FT_DEVICE_NOT_FOUND;
        text = list_[index].description;
        return FT_OK;
    }

    FT_STATUS open(uint32_t index, FT_HANDLE& handle) override {
        if (list_.empty())
            enumerate();
        if (index >= list_.size())
            return FT_DEVICE_NOT_FOUND;
        auto ch = std::make_unique<Channel>();
        ch->channelA = list_[index].channelA;
        ch->entry = index;
        ch->port = usb_->open(list_[index].device, ch->channelA);
        if (!ch->port)
            return FT_DEVICE_NOT_OPENED;
        if (ch->channelA) {
            ch->port->setReadTimeout(50);
        } else {
            ch->port->setReadTimeout(100);
            ch->port->setChunkSizes(64 * 1024, 4096);
            Channel* raw = ch.get();
            raw->reader = std::thread([raw] { readChannelB(*raw); });
        }
        handle = nextHandle_++;
        channels_[handle] = std::move(ch);
        return FT_OK;
    }

    FT_STATUS close(FT_HANDLE handle) override {
        auto it = channels_.find(handle);
        if (it == channels_.end())
            return FT_INVALID_HANDLE;
        shut(*it->second);
        channels_.erase(it);
        return FT_OK;
    }

    FT_STATUS read(FT_HANDLE handle, uint8_t* buffer, uint32_t count, uint32_t& done) override {
        done = 0;
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ch->readTimeoutMs);
        if (ch->channelA) {
            for (;;) {
                const uint32_t n = std::min<uint32_t>(count - done, static_cast<uint32_t>(ch->pendingA.size()));
                std::memcpy(buffer + done, ch->pendingA.data(), n);
                ch->pendingA.erase(ch->pendingA.begin(), ch->pendingA.begin() + n);
                done += n;
                if (done == count || std::chrono::steady_clock::now() >= deadline)
                    return FT_OK;
                if (!fetchA(*ch))
                    return FT_IO_ERROR;
            }
        }
        std::unique_lock lock(ch->ringMutex);
        ch->ringReady.wait_until(lock, deadline, [&] { return ch->ring.size() >= count || ch->failed; });
        if (ch->ring.empty() && ch->failed.exchange(false))
            return FT_IO_ERROR;
        done = std::min<uint32_t>(count, static_cast<uint32_t>(ch->ring.size()));
        std::copy_n(ch->ring.begin(), done, buffer);
        ch->ring.erase(ch->ring.begin(), ch->ring.begin() + done);
        return FT_OK;
    }

    FT_STATUS write(FT_HANDLE handle, const uint8_t* buffer, uint32_t count, uint32_t& done) override {
        done = 0;
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        const int n = ch->port->write(buffer, static_cast<int>(count));
        if (n < 0)
            return FT_IO_ERROR;
        done = static_cast<uint32_t>(n);
        return FT_OK;
    }

    FT_STATUS resetDevice(FT_HANDLE handle) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        ch->pendingA.clear();
        return ch->port->reset() < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS purge(FT_HANDLE handle, uint32_t mask) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        int rc = 0;
        if (mask & FT_PURGE_RX) {
            rc |= ch->port->flushReceive();
            ch->pendingA.clear();
            std::lock_guard lock(ch->ringMutex);
            ch->ring.clear();
        }
        if (mask & FT_PURGE_TX)
            rc |= ch->port->flushTransmit();
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        ch->readTimeoutMs = readMs;
        if (writeMs > 0) {
            auto port = usePort(*ch);
            ch->port->setWriteTimeout(static_cast<int>(writeMs));
        }
        return FT_OK;
    }

    FT_STATUS queueStatus(FT_HANDLE handle, uint32_t& bytes) override {
        bytes = 0;
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        if (ch->channelA) {
            if (!fetchA(*ch))
                return FT_IO_ERROR;
            bytes = static_cast<uint32_t>(ch->pendingA.size());
            return FT_OK;
        }
        std::lock_guard lock(ch->ringMutex);
        if (ch->ring.empty() && ch->failed.exchange(false))
            return FT_IO_ERROR;
        bytes = static_cast<uint32_t>(ch->ring.size());
        return FT_OK;
    }

    FT_STATUS stopInTask(FT_HANDLE handle) override { return setStopped(handle, true); }
    FT_STATUS restartInTask(FT_HANDLE handle) override { return setStopped(handle, false); }

    FT_STATUS createDeviceInfoList(uint32_t& count) override { return deviceCount(count); }

    FT_STATUS deviceInfoDetail(uint32_t index, DeviceInfoNode& node) override {
        if (index >= list_.size())
            return FT_DEVICE_NOT_FOUND;
        node.DeviceType = 6;
        node.ID = (uint32_t(vendor_) << 16) | product_;
        node.LocID = list_[index].location;
        std::strncpy(node.Description, list_[index].description.c_str(), sizeof node.Description - 1);
        for (const auto& [handle, ch] : channels_)
            if (ch->entry == index) {
                node.Flags = 1;
                node.DeviceHandle = handle;
            }
        return FT_OK;
    }

    FT_STATUS driverVersion(FT_HANDLE, uint32_t& version) override {
        version = 0;
        return FT_OK;
    }

    FT_STATUS libraryVersion(uint32_t& version) override {
        version = usb_->libraryVersion();
        return FT_OK;
    }

    FT_STATUS setLatencyTimer(FT_HANDLE handle, uint8_t ms) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        return ch->port->setLatencyTimer(ms) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        return ch->port->setBitMode(mask, mode) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setUsbParameters(FT_HANDLE handle, uint32_t inSize, uint32_t outSize) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        ch->port->setChunkSizes(std::max<uint32_t>(inSize, 64), std::max<uint32_t>(outSize, 64));
        return FT_OK;
    }

    bool hasDriverVersion() const override { return false; }

    std::string versionText() const override { return usb_->versionText(); }

private:
    Channel* find(FT_HANDLE handle) {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : it->second.get();
    }

    // Takes what channel A's chip has sent; returns within about one latency period.
    static bool fetchA(Channel& ch) {
        uint8_t buffer[4096];
        const int n = ch.port->read(buffer, sizeof buffer);
        if (n < 0)
            return n == FtdiReadTimedOut;
        ch.pendingA.insert(ch.pendingA.end(), buffer, buffer + n);
        return true;
    }

    static void readChannelB(Channel& ch) {
        std::vector<uint8_t> buffer(64 * 1024);
        while (!ch.quit) {
            while (ch.portWanted.load() > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            int n = 0;
            {
                std::lock_guard port(ch.portMutex);
                if (!ch.stopped) {
                    n = ch.port->read(buffer.data(), static_cast<int>(buffer.size()));
                    if (n >= 0 || n == FtdiReadTimedOut)
                        ch.failed = false;
                    if (n > 0) {
                        std::lock_guard lock(ch.ringMutex);
                        ch.ring.insert(ch.ring.end(), buffer.begin(), buffer.begin() + n);
                        if (ch.ring.size() > RingLimit)
                            ch.ring.erase(ch.ring.begin(),
                                          ch.ring.begin() + static_cast<long>(ch.ring.size() - RingLimit));
                        ch.ringReady.notify_all();
                        continue;
                    }
                    if (n < 0 && n != FtdiReadTimedOut) {
                        ch.failed = true;
                        ch.ringReady.notify_all();
                    }
                }
            }
            // Stopped, nothing came, or a failed read: give the port to the others for a while.
            if (ch.stopped || n < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(n < 0 ? 10 : 1));
        }
    }

    // Stopping waits for a read in progress, so that the port is free when it returns.
    FT_STATUS setStopped(FT_HANDLE handle, bool stopped) {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        auto port = usePort(*ch);
        ch->stopped = stopped;
        return FT_OK;
    }

    void shut(Channel& ch) {
        ch.quit = true;
        if (ch.reader.joinable())
            ch.reader.join();
        ch.port.reset();
    }

    void enumerate() {
        list_.clear();
        const std::vector<FtdiUsb::Device> devices = usb_->list();
        for (size_t i = 0; i < devices.size(); ++i)
            for (bool a : {true, false})
                list_.push_back({i, devices[i].location, a, devices[i].product + (a ? " A" : " B")});
    }

    std::unique_ptr<FtdiUsb> usb_;
    uint16_t vendor_;
    uint16_t product_;
    std::vector<ListEntry> list_;
    std::map<FT_HANDLE, std::unique_ptr<Channel>> channels_;
    FT_HANDLE nextHandle_ = 0x1C00;
};

}  // namespace

std::unique_ptr<Backend> makeLibftdiBackend(std::unique_ptr<FtdiUsb> usb, uint16_t vendor, uint16_t product) {
    return std::make_unique<LibftdiBackend>(std::move(usb), vendor, product);
}

}  // namespace d2xx
