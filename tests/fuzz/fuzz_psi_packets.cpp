// Arbitrary bytes as a run of 188-byte transport packets through the PSI parser.
#include "psi_fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    stream::PsiParser& psi = fuzzsupport::freshParser();
    for (size_t offset = 0; offset + stream::TsPacketSize <= size; offset += stream::TsPacketSize)
        psi.DispatchTsPacket(data + offset);
    // The capture buffer is parsed again at every analysis tick: offer the packets twice.
    for (size_t offset = 0; offset + stream::TsPacketSize <= size; offset += stream::TsPacketSize)
        psi.DispatchTsPacket(data + offset);
    volatile size_t sink = fuzzsupport::walkResults(psi);
    (void)sink;
    return 0;
}
