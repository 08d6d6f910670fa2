/*
 * Turns a box description, or the setting that names one, into a populated EmulatedBox with its
 * channel B source. makeEmulatedBoxFromSetting either parses the built-in scene or loads a
 * description file. It redirects missing carrier streams to the program's directory and opens the
 * box-wide ts_file and each carrier's file once, so errors can name their line. assemble then
 * populates the board and gives channel B one source: the carriers' streams when any carrier has
 * one and the demodulator has a signal, otherwise the ts_file source with its faults.
 */
#include "emulator/box_factory.h"

#include "emulator/boards.h"
#include "emulator/carrier_streams.h"
#include "emulator/signal_model.h"
#include "emulator/ts_file_source.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace emu {

namespace {

bool carriesStreams(const BoxDescription& d) {
    return std::any_of(d.carriers.begin(), d.carriers.end(), [](const Carrier& c) { return !c.tsFile.empty(); });
}

void addStreamFaults(TsFileSource& source, const StreamFaults& faults, uint64_t startUs) {
    // Fault times are milliseconds from the box's start and become absolute microseconds: with
    // startUs at 5,000,000, a stall from 200 ms starts at 5,200,000. Byte positions need no
    // conversion.
    const auto at = [startUs](uint64_t ms) { return startUs + ms * 1000; };
    for (const auto& f : faults.insertions)
        source.insertBytes(f.atByte, static_cast<uint32_t>(f.count));
    for (const auto& f : faults.syncLosses)
        source.loseSync(f.atByte, f.count);
    for (const auto& f : faults.shortReads)
        source.shortReads(at(f.fromMs), at(f.untilMs), f.burstBytes, f.periodMs * 1000);
    for (const auto& f : faults.stalls)
        source.stall(at(f.fromMs), at(f.untilMs));
    if (faults.unplugMs >= 0)
        source.unplugAt(at(static_cast<uint64_t>(faults.unplugMs)));
}

// Channel B's source of the description's ts_file, with its faults; null with `error` set
// when the file cannot be played.
std::unique_ptr<TsFileSource> streamOf(const BoxDescription& description, std::string& error) {
    // A rate of 0 in the description means DefaultTsRate, 250,000 bytes/s.
    const uint64_t rate = description.tsRate ? description.tsRate : DefaultTsRate;
    // One start time anchors both the source and its fault times.
    const uint64_t startUs = platform::clock().nowMicroseconds();
    auto source = TsFileSource::fromFile(description.tsFile, rate, startUs, error);
    if (source)
        addStreamFaults(*source, description.streamFaults, startUs);
    return source;
}

std::unique_ptr<EmulatedBox> assemble(const BoxDescription& description, std::unique_ptr<TsFileSource> source) {
    auto box = std::make_unique<EmulatedBox>(description);
    populateBoard(*box);
    DemodulatorModel* demod = demodulatorOf(*box);
    // Carrier streams take precedence over the ts_file source; if CarrierStreams::make fails, its
    // error is dropped and channel B gets no source.
    if (carriesStreams(description) && demod && demod->signal()) {
        // The carriers' streams take channel B; a box-wide ts_file then plays no part.
        std::string error;
        if (auto streams = CarrierStreams::make(demod->signalShared(), platform::clock().nowMicroseconds(), error))
            box->setChannelBSource(std::move(streams));
    } else if (source) {
        box->setChannelBSource(std::move(source));
    }
    return box;
}

// A stream named by a relative path that is not beside the description: the one of that name
// beside the program, where the build puts the scene's streams.
void findStreamsBesideProgram(BoxDescription& description, const std::string& descriptionDir) {
    namespace fs = std::filesystem;
    const std::string prefix = descriptionDir + "/";
    for (Carrier& c : description.carriers) {
        std::error_code ec;
        // Only carriers whose path was joined to the description's directory are candidates, and
        // existing files stay as they are. For example, a missing "scenes/a.ts" with
        // descriptionDir "scenes" becomes "<program dir>/a.ts" when that file exists.
        if (c.tsFile.rfind(prefix, 0) != 0 || fs::exists(c.tsFile, ec))
            continue;
        const std::string besideProgram = programDirectory() + "/" + c.tsFile.substr(prefix.size());
        if (fs::exists(besideProgram, ec))
            c.tsFile = besideProgram;
    }
}

std::unique_ptr<EmulatedBox> builtInBox(std::string& error) {
    BoxDescription description;
    const std::string dir = programDirectory();
    if (!parseBoxDescription(std::string(builtInSceneDescription()), description, error, dir))
        return nullptr;
    for (Carrier& c : description.carriers) {
        std::error_code ec;
        // A missing stream is reported on stderr and cleared so the box still builds; the carrier
        // number, counted from 1, comes from its place in the vector.
        if (c.tsFile.empty() || std::filesystem::exists(c.tsFile, ec))
            continue;
        std::fprintf(stderr, "emulated box: %s is missing (tools/make-scene.sh makes it): carrier %d carries no stream\n",
                     c.tsFile.c_str(), static_cast<int>(&c - description.carriers.data()) + 1);
        c.tsFile.clear();
    }
    return makeEmulatedBox(description);
}

}  // namespace

std::string programDirectory() {
    std::error_code ec;
    // /proc/self/exe is the Linux link to the running program; the result is "." when it cannot be
    // read.
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : exe.parent_path().string();
}

std::unique_ptr<EmulatedBox> makeEmulatedBox(const BoxDescription& description) {
    std::string error;
    // If the ts_file cannot be opened, the error is discarded and the box is built without that
    // source.
    return assemble(description, description.tsFile.empty() ? nullptr : streamOf(description, error));
}

std::unique_ptr<EmulatedBox> makeEmulatedBoxFromSetting(const std::string& setting, std::string& error) {
    // The setting "emulated" selects the built-in scene; any other value is taken as a description
    // path.
    if (setting == "emulated")
        return builtInBox(error);
    BoxDescription description;
    if (!loadBoxDescription(setting, description, error))
        return nullptr;
    const size_t slash = setting.rfind('/');
    findStreamsBesideProgram(description, slash == std::string::npos ? std::string(".") : setting.substr(0, slash));
    std::unique_ptr<TsFileSource> source;
    if (!description.tsFile.empty()) {
        // A ts_file that cannot be opened fails the whole setting, and the error names the line
        // that gave it.
        source = streamOf(description, error);
        if (!source) {
            error = setting + ": line " + std::to_string(description.tsFileLine) + ": " + error;
            return nullptr;
        }
    }
    for (const Carrier& c : description.carriers) {
        // Each carrier's file is opened once, at rate 1 and start 0, only to check it; that source
        // is discarded and assemble opens the streams again.
        if (!c.tsFile.empty() && !TsFileSource::fromFile(c.tsFile, 1, 0, error)) {
            error = setting + ": line " + std::to_string(c.line) + ": " + error;
            return nullptr;
        }
    }
    return assemble(description, std::move(source));
}

}  // namespace emu
