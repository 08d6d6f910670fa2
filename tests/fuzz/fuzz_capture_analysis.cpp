// The reader's capture and the analysis tick over arbitrary blocks: each 1316 bytes of the
// input are one block offered to CaptureBlock, as the reader offers its good blocks, and
// AnalyseTS parses the capture every few blocks, as the analysis timer does, and once more
// at the end. The first byte chooses the capture limit (so that a full capture happens),
// how often the analysis runs, and whether the packet starts are set to 0x47 (so that most
// inputs reach the parser rather than the misaligned path).
#include "psi_fuzz_support.h"

#include "stream/stream_state.h"
#include "stream/ts_capture.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace stream;
    if (size < 1)
        return 0;
    const uint8_t options = data[0];
    const bool forceSync = options & 0x80;
    const uint32_t analyseEvery = 1 + ((options >> 5) & 0x03);
    fuzzsupport::freshParser();
    StreamState st;  // capture on, nothing held, no list shown
    st.AnalysisMax = options & 0x1F;

    TsBlock block;
    uint32_t offered = 0;
    for (size_t at = 1; at + TsBlockSize <= size; at += TsBlockSize) {
        std::memcpy(block.data(), data + at, TsBlockSize);
        if (forceSync)
            for (uint32_t p = 0; p < TsPacketsPerBlock; ++p)
                block[p * TsPacketSize] = TsSyncByte;
        const uint16_t before = st.AnalysisCount;
        const CaptureResult result = CaptureBlock(st, block.data());
        const bool copied = result == CaptureResult::Captured || result == CaptureResult::First;
        if (copied != (st.AnalysisCount == before + 1) || (result == CaptureResult::First) != (copied && before == 0) ||
            st.AnalysisCount > st.AnalysisMax + 1u)
            std::abort();
        if (copied && std::memcmp(AnalysisBuffer[before].data(), block.data(), TsBlockSize) != 0)
            std::abort();
        if (++offered % analyseEvery == 0)
            AnalyseTS(st);
    }
    AnalyseTS(st);
    volatile size_t sink = fuzzsupport::walkResults(Psi());
    (void)sink;
    return 0;
}
