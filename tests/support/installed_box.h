#pragma once
// An emulated box installed as the bridge for a test or a benchmark, with a fresh bridge link
// of its own; when it goes, the link's channels are closed and the bridge it replaced is back.

#include "emulator/box_factory.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace testsupport {

class InstalledBox {
public:
    // Whether the bridge's error dialogs stay on as the program has them (ShowFtErrors).
    enum class FtErrors { Quiet, Shown };

    explicit InstalledBox(const emu::BoxDescription& description = emu::defaultBox(), FtErrors errors = FtErrors::Quiet)
        : InstalledBox(emu::makeEmulatedBox(description), errors) {}
    explicit InstalledBox(std::unique_ptr<emu::EmulatedBox> made, FtErrors errors = FtErrors::Quiet)
        : box_(made.get()) {
        previous_ = d2xx::setBridge(std::move(made));
        if (errors == FtErrors::Quiet)
            link.ShowFtErrors = 0;
    }
    ~InstalledBox() {
        hw::CloseChannelA(link);
        hw::CloseChannelB(link);
        d2xx::setBridge(std::move(previous_));
    }
    InstalledBox(const InstalledBox&) = delete;
    InstalledBox& operator=(const InstalledBox&) = delete;

    // Opens channel A (the device of `index`) and sets up the I2C master on it.
    bool openA(uint32_t index = 0) {
        link.DeviceIndexA = index;
        hw::OpenA(link);
        return link.ChannelAOpen && hw::InitI2cMaster(link);
    }
    // Opens channel B (the device of `index`).
    bool openB(uint32_t index = 1) {
        link.DeviceIndexB = index;
        hw::OpenB(link);
        return link.ChannelBOpen;
    }

    emu::EmulatedBox& operator*() const { return *box_; }
    emu::EmulatedBox* operator->() const { return box_; }
    emu::EmulatedBox* get() const { return box_; }

    // The link the test drives the box through.
    hw::FtdiLink link;

private:
    emu::EmulatedBox* box_;
    std::unique_ptr<d2xx::Backend> previous_;
};

// The box of a description text, failing the caller's test where the text is refused.
inline emu::BoxDescription describedBox(const std::string& text) {
    emu::BoxDescription d;
    std::string error;
    if (!emu::parseBoxDescription(text, d, error))
        throw std::runtime_error("box description refused: " + error);
    return d;
}

}  // namespace testsupport
