#pragma once
// An emulated box with carriers, installed in virtual time with channel A up, driven to a
// search by the search driver; the lock is read through the receiver's register accessors.

#include "emulator/boards.h"
#include "emulator/signal_model.h"
#include "hardware/chip_state.h"
#include "hardware/demod_accessors.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"
#include "support/search_driver.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>

// A search for a carrier at `khz` of `ks` kS/s.
inline searchdriver::Search searchFor(uint32_t khz, uint32_t ks, searchdriver::DvbMode mode = searchdriver::DvbMode::DvbS2) {
    searchdriver::Search s;
    s.frequencyKHz = khz;
    s.symbolRateKs = ks;
    s.mode = mode;
    return s;
}

// A transport-stream file of `packets` numbered packets in the temporary directory, named for
// this process: test programs run side by side, and one must never rewrite a file another plays.
inline std::string streamFile(const std::string& name, int packets) {
    static const std::string token = std::to_string(std::random_device{}());
    const auto path = std::filesystem::temp_directory_path() / (token + "_" + name);
    if (std::filesystem::exists(path))
        return path.string();
    const auto partial = std::filesystem::path(path.string() + ".part");
    {
        std::ofstream out(partial, std::ios::binary);
        for (int i = 0; i < packets; ++i) {
            std::array<char, 188> p{};
            p[0] = 0x47;
            p[3] = 0x10;  // payload only
            p[4] = static_cast<char>(i);
            out.write(p.data(), p.size());
        }
    }
    std::filesystem::rename(partial, path);
    return path.string();
}

class SignalTest : public ::testing::Test {
protected:
    void TearDown() override {
        chipState.reset();
        installed.reset();
    }

    // A box of board `board` with the description's other lines (carriers, schedule). Its
    // transfers take no modelled time, so that the times checked are the signal's own.
    void install(int board, const std::string& lines) {
        chipState.reset();
        installed.reset();
        installed.emplace(
            testsupport::describedBox("board = " + std::to_string(board) + "\ntransfer_latency = 0\n" + lines));
        box = installed->get();
        chipState.emplace(installed->link);
        ASSERT_TRUE(installed->openA());
    }

    // The bridge link and the module the driver drives.
    hw::FtdiLink& link() { return installed->link; }
    hw::ChipState& chips() { return *chipState; }

    // Brings the module up and launches the search; returns the modelled time of the launch's end.
    uint64_t search(const searchdriver::Search& s) {
        uint32_t tuned = 0;
        EXPECT_TRUE(searchdriver::bringUpAndSearch(chips(), box->description().boardType, s, tuned));
        return clock.nowMicroseconds();
    }

    emu::SignalModel& signal() { return *emu::demodulatorOf(*box)->signal(); }
    // The path the driver drives (DemodPathOffset): index 1 for path 2.
    int drivenPath() const { return chipState->DemodPathOffset ? 1 : 0; }
    emu::SignalModel::PathView view() { return signal().path(drivenPath(), clock.nowMicroseconds()); }

    hw::DemodStatus status() {
        hw::DemodStatus s;
        EXPECT_TRUE(hw::ReadDemodStatus(chips(), s));
        return s;
    }
    bool definitiveLock() {
        const hw::DemodStatus s = status();
        return (s.dstatus & 0x88) == 0x88;
    }
    // Advances modelled time until the definitive lock shows or `limitMs` passed; the time taken.
    std::optional<uint64_t> waitForLock(uint64_t limitMs) {
        const uint64_t start = clock.nowMicroseconds();
        while (clock.nowMicroseconds() - start < limitMs * 1000) {
            if (definitiveLock())
                return clock.nowMicroseconds() - start;
            clock.advance(1000);
        }
        return std::nullopt;
    }

    // Runs one measurement pass, then lets the rest of its 100 ms go by.
    void passPeriod(const std::function<void()>& pass) {
        const uint64_t begin = clock.nowMicroseconds();
        pass();
        const uint64_t took = clock.nowMicroseconds() - begin;
        if (took < 100'000)
            clock.advance(100'000 - took);
    }
    // Pass periods until `done` holds (at most `limit`); whether it did.
    bool passPeriodsUntil(const std::function<void()>& pass, const std::function<bool()>& done, int limit) {
        for (int i = 0; i < limit; ++i) {
            passPeriod(pass);
            if (done())
                return true;
        }
        return false;
    }

    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> installed;
    std::optional<hw::ChipState> chipState;
    emu::EmulatedBox* box = nullptr;
};
