#pragma once
// An emulated box installed as the bridge, in virtual time, with channel A opened and
// the I2C master set up.

#include "emulator/boards.h"
#include "emulator/box_factory.h"
#include "hardware/ftdi_link.h"
#include "hardware/i2c_master.h"
#include "platform/clock.h"
#include "support/recording_notifier.h"

#include <gtest/gtest.h>

class EmulatedBoxTest : public ::testing::Test {
protected:
    void SetUp() override { install(emu::defaultBox()); }

    void TearDown() override {
        hw::CloseChannelA();
        hw::CloseChannelB();
        d2xx::setBridge(nullptr);
    }

    // Installs a box of this description and brings channel A up.
    void install(const emu::BoxDescription& description, bool initialise = true) {
        hw::ResetFtdiLinkState();
        hw::ResetI2cMasterState();
        auto made = emu::makeEmulatedBox(description);
        box = made.get();
        d2xx::setBridge(std::move(made));
        hw::ShowFtErrors = 0;
        if (!initialise)
            return;
        hw::DeviceIndexA = 0;
        hw::OpenA();
        ASSERT_TRUE(hw::ChannelAOpen);
        ASSERT_TRUE(hw::InitI2cMaster());
    }

    emu::RegisterDevice16& demod() {
        return *static_cast<emu::RegisterDevice16*>(box->bus().device(demodAddress()));
    }
    uint8_t demodAddress() const { return emu::demodulatorAddress(box->description().boardType); }

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    emu::EmulatedBox* box = nullptr;
};
