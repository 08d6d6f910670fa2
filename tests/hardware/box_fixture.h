#pragma once
// An emulated box installed as the bridge, in virtual time, with channel A opened and
// the I2C master set up.

#include "emulator/boards.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <gtest/gtest.h>

#include <optional>

class EmulatedBoxTest : public ::testing::Test {
protected:
    void SetUp() override { install(emu::defaultBox()); }
    void TearDown() override { installed.reset(); }

    // Installs a box of this description (in place of the one before) and brings channel A up.
    void install(const emu::BoxDescription& description, bool initialise = true) {
        installed.reset();
        installed.emplace(description);
        box = installed->get();
        if (initialise) {
            ASSERT_TRUE(installed->openA());
        }
    }

    // The bridge link of the installed box.
    hw::FtdiLink& link() { return installed->link; }

    emu::RegisterDevice16& demod() { return *static_cast<emu::RegisterDevice16*>(box->bus().device(demodAddress())); }
    uint8_t demodAddress() const { return emu::demodulatorAddress(box->description().boardType); }

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> installed;
    emu::EmulatedBox* box = nullptr;
};
