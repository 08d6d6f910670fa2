/*
 * Builds channel B from the carriers' transport-stream files, with one TsFileSource for each
 * carrier that names a file. Every ChannelBSource call fans out over these sources. Each source
 * plays at its carrier's useful bit rate. An on-air callback asks the shared signal model how many
 * microseconds of a span the carrier was streaming, so bytes arrive only then.
 */
#include "emulator/carrier_streams.h"

#include <algorithm>

namespace emu {

std::unique_ptr<CarrierStreams> CarrierStreams::make(std::shared_ptr<const SignalModel> signal, uint64_t startUs,
                                                     std::string& error) {
    auto out = std::unique_ptr<CarrierStreams>(new CarrierStreams);
    out->signal_ = signal;
    const auto& carriers = signal->carriers();
    for (size_t i = 0; i < carriers.size(); ++i) {
        // Carriers without a file get no source, so stream() returns null for them.
        if (carriers[i].tsFile.empty())
            continue;
        // E.g. 38014705 bit/s gives 4751838 bytes a second; the floor of 1 keeps a very slow
        // carrier from a rate of 0.
        const uint64_t bytesPerSecond = std::max<uint64_t>(1, usefulBitRate(carriers[i]) / 8);
        auto source = TsFileSource::fromFile(carriers[i].tsFile, bytesPerSecond, startUs, error);
        // One unreadable file fails the whole channel, with `error` left as the source set it.
        if (!source)
            return nullptr;
        const SignalModel* model = signal.get();
        // The lambda holds a raw pointer; signal_ keeps the model alive as long as the sources.
        source->setOnAir([model, i](uint64_t from, uint64_t to) { return model->streamingMicroseconds(i, from, to); });
        out->streams_.emplace_back(i, std::move(source));
    }
    return out;
}

uint32_t CarrierStreams::available(uint64_t nowUs) {
    uint64_t total = 0;
    for (auto& [index, s] : streams_)
        total += s->available(nowUs);
    // Clamped so that the 64-bit sum over all streams fits the 32-bit result.
    return static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
}

uint32_t CarrierStreams::read(uint8_t* destination, uint32_t count, uint64_t nowUs) {
    // One carrier plays at a time; what another left queued came before it.
    uint32_t done = 0;
    for (auto& [index, s] : streams_)
        done += s->read(destination + done, count - done, nowUs);
    return done;
}

void CarrierStreams::purge(uint64_t nowUs) {
    for (auto& [index, s] : streams_)
        s->purge(nowUs);
}

void CarrierStreams::setStopped(bool stopped, uint64_t nowUs) {
    for (auto& [index, s] : streams_)
        s->setStopped(stopped, nowUs);
}

TsFileSource* CarrierStreams::stream(size_t index) {
    for (auto& [i, s] : streams_)
        if (i == index)
            return s.get();
    return nullptr;
}

}  // namespace emu
