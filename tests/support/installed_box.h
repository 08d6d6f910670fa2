#pragma once
// An emulated box installed as the bridge for a test or a benchmark, with the link's state
// fresh; when it goes, its channels are closed, the bridge it replaced is back and the link's
// state is fresh again.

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
        hw::ResetFtdiLinkState();
        hw::ResetI2cMasterState();
        previous_ = d2xx::setBridge(std::move(made));
        if (errors == FtErrors::Quiet)
            hw::ShowFtErrors = 0;
    }
    ~InstalledBox() {
        hw::CloseChannelA();
        hw::CloseChannelB();
        d2xx::setBridge(std::move(previous_));
        hw::ResetFtdiLinkState();
        hw::ResetI2cMasterState();
    }
    InstalledBox(const InstalledBox&) = delete;
    InstalledBox& operator=(const InstalledBox&) = delete;

    // Opens channel A (the device of `index`) and sets up the I2C master on it.
    bool openA(uint32_t index = 0) {
        hw::DeviceIndexA = index;
        hw::OpenA();
        return hw::ChannelAOpen && hw::InitI2cMaster();
    }
    // Opens channel B (the device of `index`).
    bool openB(uint32_t index = 1) {
        hw::DeviceIndexB = index;
        hw::OpenB();
        return hw::ChannelBOpen;
    }

    emu::EmulatedBox& operator*() const { return *box_; }
    emu::EmulatedBox* operator->() const { return box_; }
    emu::EmulatedBox* get() const { return box_; }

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
