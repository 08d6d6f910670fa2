#pragma once
// What channel B of the emulated box delivers: a byte source that produces bytes as
// (virtual or real) time passes.

#include <cstdint>

namespace emu {

class ChannelBSource {
public:
    virtual ~ChannelBSource() = default;
    // Bytes that have arrived by `nowUs` and not yet been read.
    virtual uint32_t available(uint64_t nowUs) = 0;
    // Moves up to `count` arrived bytes into `destination`; returns how many.
    virtual uint32_t read(uint8_t* destination, uint32_t count, uint64_t nowUs) = 0;
    // Drops what has arrived.
    virtual void purge(uint64_t nowUs) { (void)nowUs; }
    // While stopped, arriving bytes are lost (the bridge's reading is stopped).
    virtual void setStopped(bool stopped, uint64_t nowUs) { (void)stopped; (void)nowUs; }
    // The box was unplugged: reads and queue queries fail.
    virtual bool unplugged(uint64_t nowUs) const { (void)nowUs; return false; }
};

}  // namespace emu
