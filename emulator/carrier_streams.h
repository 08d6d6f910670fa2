#pragma once
// Channel B of a box whose carriers carry transport streams: each carrier's file plays, looped,
// at the carrier's useful bit rate while the demodulator path that channel B carries is locked
// on it and decoding, and stops when the lock goes.

#include "emulator/channel_b.h"
#include "emulator/signal_model.h"
#include "emulator/ts_file_source.h"

#include <memory>
#include <string>
#include <vector>

namespace emu {

class CarrierStreams : public ChannelBSource {
public:
    // Null with `error` set when a carrier's file cannot be read.
    static std::unique_ptr<CarrierStreams> make(std::shared_ptr<const SignalModel> signal, uint64_t startUs,
                                                std::string& error);

    uint32_t available(uint64_t nowUs) override;
    uint32_t read(uint8_t* destination, uint32_t count, uint64_t nowUs) override;
    void purge(uint64_t nowUs) override;
    void setStopped(bool stopped, uint64_t nowUs) override;

    // The stream of carrier `index` (null when it carries none), for tests.
    TsFileSource* stream(size_t index);

private:
    std::shared_ptr<const SignalModel> signal_;
    std::vector<std::pair<size_t, std::unique_ptr<TsFileSource>>> streams_;
};

}  // namespace emu
