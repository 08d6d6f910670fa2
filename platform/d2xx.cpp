/*
 * Holds the one bridge back end of the process and lets callers swap it. A function-local owner
 * starts out holding a back end that finds no devices, so bridge() always has an object to hand
 * out. setBridge swaps a new owner in, puts the empty back end in place of null, and returns the
 * old one. A reference from bridge() stays valid only while whoever owns that back end keeps it
 * alive.
 */
#include "platform/d2xx.h"

#include <mutex>

namespace d2xx {
namespace {

// No bridge at all: every device call finds nothing.
class NoBridge : public Backend {
public:
    // Listing succeeds with zero devices, so a scan sees an empty bus rather than an error; since
    // no handle is ever issued, every call taking one answers FT_INVALID_HANDLE.
    FT_STATUS deviceCount(uint32_t& count) override { count = 0; return FT_OK; }
    FT_STATUS deviceDescription(uint32_t, std::string&) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS open(uint32_t, FT_HANDLE&) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS close(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    // Counts are zeroed so a caller that ignores the status still reads 0 bytes moved.
    FT_STATUS read(FT_HANDLE, uint8_t*, uint32_t, uint32_t& done) override { done = 0; return FT_INVALID_HANDLE; }
    FT_STATUS write(FT_HANDLE, const uint8_t*, uint32_t, uint32_t& done) override { done = 0; return FT_INVALID_HANDLE; }
    FT_STATUS resetDevice(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS purge(FT_HANDLE, uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS setTimeouts(FT_HANDLE, uint32_t, uint32_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS queueStatus(FT_HANDLE, uint32_t& bytes) override { bytes = 0; return FT_INVALID_HANDLE; }
    FT_STATUS stopInTask(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS restartInTask(FT_HANDLE) override { return FT_INVALID_HANDLE; }
    FT_STATUS createDeviceInfoList(uint32_t& count) override { count = 0; return FT_OK; }
    FT_STATUS deviceInfoDetail(uint32_t, DeviceInfoNode&) override { return FT_DEVICE_NOT_FOUND; }
    FT_STATUS driverVersion(FT_HANDLE, uint32_t&) override { return FT_INVALID_HANDLE; }
    FT_STATUS libraryVersion(uint32_t& version) override { version = 0; return FT_OK; }
    FT_STATUS setLatencyTimer(FT_HANDLE, uint8_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS setBitMode(FT_HANDLE, uint8_t, uint8_t) override { return FT_INVALID_HANDLE; }
    FT_STATUS setUsbParameters(FT_HANDLE, uint32_t, uint32_t) override { return FT_INVALID_HANDLE; }
};

// Built on first use, so the default exists before any bridge() or setBridge() call whatever the
// order of static initialisation across files.
std::unique_ptr<Backend>& current() {
    static std::unique_ptr<Backend> backend = std::make_unique<NoBridge>();
    return backend;
}

}  // namespace

Backend& bridge() { return *current(); }

std::unique_ptr<Backend> setBridge(std::unique_ptr<Backend> backend) {
    // Replacing null keeps the owner non-null, which bridge()'s dereference relies on.
    if (!backend)
        backend = std::make_unique<NoBridge>();
    // After the swap `backend` holds the previous back end; destroying the returned pointer ends
    // any reference taken from bridge() before.
    current().swap(backend);
    return backend;
}

}  // namespace d2xx
