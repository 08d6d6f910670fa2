// The bridge interface over libftdi for a real FT2232H box. Each channel is one libftdi
// context on its own interface; channel B is read by a USB thread into a ring buffer, which
// gives the queue count and the stop and restart of reading.

#include "platform/d2xx.h"

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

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
    libusb_device* device = nullptr;
    bool channelA = true;
    std::string description;
};

struct Channel {
    ftdi_context* ctx = nullptr;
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
    std::atomic<bool> failed{false};
    std::atomic<bool> quit{false};
    std::thread reader;
};

class LibftdiBackend : public Backend {
public:
    LibftdiBackend(uint16_t vendor, uint16_t product)
        : vendor_(vendor), product_(product), listCtx_(ftdi_new()) {}

    ~LibftdiBackend() override {
        for (auto& [handle, ch] : channels_)
            shut(*ch);
        channels_.clear();
        clearList();
        if (listCtx_)
            ftdi_free(listCtx_);  // after the listed devices were released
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
        ch->ctx = ftdi_new();
        if (!ch->ctx)
            return FT_INSUFFICIENT_RESOURCES;
        ch->channelA = list_[index].channelA;
        ch->entry = index;
        ftdi_set_interface(ch->ctx, ch->channelA ? INTERFACE_A : INTERFACE_B);
        if (ftdi_usb_open_dev(ch->ctx, list_[index].device) < 0) {
            ftdi_free(ch->ctx);
            return FT_DEVICE_NOT_OPENED;
        }
        if (ch->channelA) {
            ch->ctx->usb_read_timeout = 50;
        } else {
            ch->ctx->usb_read_timeout = 100;
            ftdi_read_data_set_chunksize(ch->ctx, 64 * 1024);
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
        if (ch->failed && ch->ring.empty())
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
        const int n = ftdi_write_data(ch->ctx, buffer, static_cast<int>(count));
        if (n < 0)
            return FT_IO_ERROR;
        done = static_cast<uint32_t>(n);
        return FT_OK;
    }

    FT_STATUS resetDevice(FT_HANDLE handle) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        ch->pendingA.clear();
        return ftdi_usb_reset(ch->ctx) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS purge(FT_HANDLE handle, uint32_t mask) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        int rc = 0;
        if (mask & FT_PURGE_RX) {
            rc |= ftdi_tciflush(ch->ctx);
            ch->pendingA.clear();
            std::lock_guard lock(ch->ringMutex);
            ch->ring.clear();
        }
        if (mask & FT_PURGE_TX)
            rc |= ftdi_tcoflush(ch->ctx);
        return rc < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setTimeouts(FT_HANDLE handle, uint32_t readMs, uint32_t writeMs) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        ch->readTimeoutMs = readMs;
        if (writeMs > 0)
            ch->ctx->usb_write_timeout = static_cast<int>(writeMs);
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
        if (ch->failed && ch->ring.empty())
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
        node.LocID = (uint32_t(libusb_get_bus_number(list_[index].device)) << 8) |
                     libusb_get_device_address(list_[index].device);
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
        const ftdi_version_info v = ftdi_get_library_version();
        version = (uint32_t(v.major & 0xFF) << 16) | (uint32_t(v.minor & 0xFF) << 8) | uint32_t(v.micro & 0xFF);
        return FT_OK;
    }

    FT_STATUS setLatencyTimer(FT_HANDLE handle, uint8_t ms) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        return ftdi_set_latency_timer(ch->ctx, ms) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setBitMode(FT_HANDLE handle, uint8_t mask, uint8_t mode) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        return ftdi_set_bitmode(ch->ctx, mask, mode) < 0 ? FT_IO_ERROR : FT_OK;
    }

    FT_STATUS setUsbParameters(FT_HANDLE handle, uint32_t inSize, uint32_t outSize) override {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        ftdi_read_data_set_chunksize(ch->ctx, std::max<uint32_t>(inSize, 64));
        ftdi_write_data_set_chunksize(ch->ctx, std::max<uint32_t>(outSize, 64));
        return FT_OK;
    }

    bool hasDriverVersion() const override { return false; }

    std::string versionText() const override {
        const ftdi_version_info v = ftdi_get_library_version();
        const libusb_version* u = libusb_get_version();
        return std::string("libftdi ") + (v.version_str ? v.version_str : "?") + ", libusb " +
               std::to_string(u->major) + "." + std::to_string(u->minor) + "." + std::to_string(u->micro);
    }

private:
    Channel* find(FT_HANDLE handle) {
        auto it = channels_.find(handle);
        return it == channels_.end() ? nullptr : it->second.get();
    }

    // Takes what channel A's chip has sent; returns within about one latency period.
    static bool fetchA(Channel& ch) {
        uint8_t buffer[4096];
        const int n = ftdi_read_data(ch.ctx, buffer, sizeof buffer);
        if (n < 0)
            return n == LIBUSB_ERROR_TIMEOUT;
        ch.pendingA.insert(ch.pendingA.end(), buffer, buffer + n);
        return true;
    }

    static void readChannelB(Channel& ch) {
        std::vector<uint8_t> buffer(64 * 1024);
        while (!ch.quit) {
            if (ch.stopped) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                continue;
            }
            const int n = ftdi_read_data(ch.ctx, buffer.data(), static_cast<int>(buffer.size()));
            if (n < 0) {
                if (n != LIBUSB_ERROR_TIMEOUT) {
                    ch.failed = true;
                    ch.ringReady.notify_all();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            if (n == 0)
                continue;
            std::lock_guard lock(ch.ringMutex);
            ch.ring.insert(ch.ring.end(), buffer.begin(), buffer.begin() + n);
            if (ch.ring.size() > RingLimit)
                ch.ring.erase(ch.ring.begin(), ch.ring.begin() + static_cast<long>(ch.ring.size() - RingLimit));
            ch.ringReady.notify_all();
        }
    }

    FT_STATUS setStopped(FT_HANDLE handle, bool stopped) {
        Channel* ch = find(handle);
        if (!ch)
            return FT_INVALID_HANDLE;
        ch->stopped = stopped;
        return FT_OK;
    }

    void shut(Channel& ch) {
        ch.quit = true;
        if (ch.reader.joinable())
            ch.reader.join();
        ftdi_usb_close(ch.ctx);
        ftdi_free(ch.ctx);
    }

    void clearList() {
        for (auto& e : list_)
            libusb_unref_device(e.device);
        list_.clear();
    }

    void enumerate() {
        clearList();
        ftdi_context* ctx = listCtx_;
        if (!ctx)
            return;
        ftdi_device_list* devices = nullptr;
        if (ftdi_usb_find_all(ctx, &devices, vendor_, product_) > 0) {
            for (ftdi_device_list* d = devices; d; d = d->next) {
                char manufacturer[128] = {}, product[128] = {}, serial[128] = {};
                if (ftdi_usb_get_strings(ctx, d->dev, manufacturer, sizeof manufacturer, product, sizeof product,
                                         serial, sizeof serial) < 0)
                    std::strcpy(product, "FT2232H");
                for (bool a : {true, false}) {
                    libusb_ref_device(d->dev);
                    list_.push_back({d->dev, a, std::string(product) + (a ? " A" : " B")});
                }
            }
        }
        ftdi_list_free(&devices);
    }

    uint16_t vendor_;
    uint16_t product_;
    // The listed devices belong to this context's USB session, kept while they are in use.
    ftdi_context* listCtx_;
    std::vector<ListEntry> list_;
    std::map<FT_HANDLE, std::unique_ptr<Channel>> channels_;
    FT_HANDLE nextHandle_ = 0x1C00;
};

}  // namespace

std::unique_ptr<Backend> makeLibftdiBackend(uint16_t vendor, uint16_t product) {
    return std::make_unique<LibftdiBackend>(vendor, product);
}

}  // namespace d2xx
