// The block alignment over arbitrary channel-B reads: the input is cut into reads whose
// sizes it also chooses (two bytes of size, then the bytes of that read).
#include "stream/stream_state.h"
#include "stream/ts_align.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// Serves reads from the input: each read takes two bytes as a big-endian size reduced modulo
// TsBlockSize + 1, then copies the least of that size, the count asked and the bytes left, so one
// read returns anything from nothing to a whole block.
class ScriptedChannel : public stream::TsByteChannel {
public:
    ScriptedChannel(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint32_t read(uint32_t count) override {
        if (pos_ + 2 > size_)
            return 0;
        // Bytes 0x00 0x10 ask for 16; a size of exactly TsBlockSize + 1 wraps to 0.
        const uint32_t scripted = ((data_[pos_] << 8) | data_[pos_ + 1]) % (stream::TsBlockSize + 1);
        pos_ += 2;
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>({count, scripted, size_ - pos_}));
        std::memcpy(buffer_, data_ + pos_, n);
        pos_ += n;
        return n;
    }
    const uint8_t* buffer() const override { return buffer_; }
    bool waitForQueue(uint32_t, uint32_t) override { return pos_ < size_; }
    bool abandon() override { return false; }
    // The run ends once fewer than two bytes remain for a size.
    bool exhausted() const { return pos_ + 2 > size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    uint8_t buffer_[stream::TsBlockSize];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    stream::StreamState st;
    st.SymbolRateKs = (data[0] & 1) ? 300 : 27500;
    ScriptedChannel channel(data + 1, size - 1);
    stream::TsBlock block{};
    int steps = 0;
    while (!channel.exhausted() && steps++ < 100000) {
        if (stream::ReadAlignedBlock(st, channel, block)) {
            // A block reported as aligned must begin with the sync byte and TsLastRead must hold a
            // full block.
            if (block[0] != stream::TsSyncByte || st.TsLastRead.load() != stream::TsBlockSize)
                std::abort();
        }
    }
    return 0;
}
