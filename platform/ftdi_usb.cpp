// The libftdi calls of FtdiUsb and FtdiPort.

#include "platform/ftdi_usb.h"

#include <libftdi1/ftdi.h>
#include <libusb-1.0/libusb.h>

#include <cstring>

namespace d2xx {
namespace {

// The assertion keeps FtdiReadTimedOut equal to libusb's timeout code, so a read's negative answer
// can be compared with the header constant without including libusb.
static_assert(FtdiReadTimedOut == LIBUSB_ERROR_TIMEOUT);

// Owns one ftdi_context opened on one interface; each call forwards to libftdi on that context and
// returns libftdi's result unchanged.
class LibftdiPort : public FtdiPort {
public:
    explicit LibftdiPort(ftdi_context* ctx) : ctx_(ctx) {}
    // The USB handle is closed while the context still exists, and only then is the context freed.
    ~LibftdiPort() override {
        ftdi_usb_close(ctx_);
        ftdi_free(ctx_);
    }
    int read(uint8_t* buffer, int size) override { return ftdi_read_data(ctx_, buffer, size); }
    int write(const uint8_t* buffer, int size) override { return ftdi_write_data(ctx_, buffer, size); }
    int flushReceive() override { return ftdi_tciflush(ctx_); }
    int flushTransmit() override { return ftdi_tcoflush(ctx_); }
    int reset() override { return ftdi_usb_reset(ctx_); }
    int setLatencyTimer(uint8_t ms) override { return ftdi_set_latency_timer(ctx_, ms); }
    int setBitMode(uint8_t mask, uint8_t mode) override { return ftdi_set_bitmode(ctx_, mask, mode); }
    void setChunkSizes(uint32_t read, uint32_t write) override {
        ftdi_read_data_set_chunksize(ctx_, read);
        ftdi_write_data_set_chunksize(ctx_, write);
    }
    // The timeouts are fields of the context itself, so each one applies to the transfers made
    // after it is set.
    void setReadTimeout(int ms) override { ctx_->usb_read_timeout = ms; }
    void setWriteTimeout(int ms) override { ctx_->usb_write_timeout = ms; }

private:
    ftdi_context* ctx_;
};

class LibftdiUsb : public FtdiUsb {
public:
    // If ftdi_new fails, listCtx_ stays null: list() then returns nothing, devices_ stays empty
    // and every open() returns null.
    LibftdiUsb(uint16_t vendor, uint16_t product) : vendor_(vendor), product_(product), listCtx_(ftdi_new()) {}
    ~LibftdiUsb() override {
        release();
        if (listCtx_)
            ftdi_free(listCtx_);  // after the listed devices were released
    }

    // Each call first drops the references kept by the previous list, so indices from an older
    // list no longer name the same device. A reference is taken on every device found so it
    // outlives ftdi_list_free. The location packs the bus number into bits 15..8 and the address
    // into bits 7..0, so bus 3, address 5 gives 0x0305.
    std::vector<Device> list() override {
        release();
        std::vector<Device> found;
        if (!listCtx_)
            return found;
        ftdi_device_list* devices = nullptr;
        if (ftdi_usb_find_all(listCtx_, &devices, vendor_, product_) > 0) {
            for (ftdi_device_list* d = devices; d; d = d->next) {
                char manufacturer[128] = {}, product[128] = {}, serial[128] = {};
                // A device whose strings cannot be read is still listed, with the fixed product
                // name.
                if (ftdi_usb_get_strings(listCtx_, d->dev, manufacturer, sizeof manufacturer, product, sizeof product,
                                         serial, sizeof serial) < 0)
                    std::strcpy(product, "FT2232H");
                libusb_ref_device(d->dev);
                devices_.push_back(d->dev);
                found.push_back({product, (uint32_t(libusb_get_bus_number(d->dev)) << 8) |
                                              libusb_get_device_address(d->dev)});
            }
        }
        ftdi_list_free(&devices);
        return found;
    }

    // `device` indexes the latest list(). The interface must be chosen before the device is
    // opened; channelA picks A, otherwise B.
    std::unique_ptr<FtdiPort> open(size_t device, bool channelA) override {
        if (device >= devices_.size())
            return nullptr;
        ftdi_context* ctx = ftdi_new();
        if (!ctx)
            return nullptr;
        ftdi_set_interface(ctx, channelA ? INTERFACE_A : INTERFACE_B);
        if (ftdi_usb_open_dev(ctx, devices_[device]) < 0) {
            // No port owns the context yet, so it is freed here.
            ftdi_free(ctx);
            return nullptr;
        }
        return std::make_unique<LibftdiPort>(ctx);
    }

    // One byte per part, each masked to 8 bits: 1.5.0 gives 0x010500.
    uint32_t libraryVersion() const override {
        const ftdi_version_info v = ftdi_get_library_version();
        return (uint32_t(v.major & 0xFF) << 16) | (uint32_t(v.minor & 0xFF) << 8) | uint32_t(v.micro & 0xFF);
    }

    std::string versionText() const override {
        const ftdi_version_info v = ftdi_get_library_version();
        const libusb_version* u = libusb_get_version();
        return std::string("libftdi ") + (v.version_str ? v.version_str : "?") + ", libusb " +
               std::to_string(u->major) + "." + std::to_string(u->minor) + "." + std::to_string(u->micro);
    }

private:
    // Drops exactly the references that list() took, leaving devices_ empty.
    void release() {
        for (libusb_device* d : devices_)
            libusb_unref_device(d);
        devices_.clear();
    }

    uint16_t vendor_;
    uint16_t product_;
    // The listed devices belong to this context's USB session, kept while they are in use.
    ftdi_context* listCtx_;
    std::vector<libusb_device*> devices_;
};

}  // namespace

std::unique_ptr<Backend> makeLibftdiBackend(uint16_t vendor, uint16_t product) {
    return makeLibftdiBackend(std::make_unique<LibftdiUsb>(vendor, product), vendor, product);
}

}  // namespace d2xx
