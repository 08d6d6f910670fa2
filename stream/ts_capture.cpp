/*
 * Fills the global AnalysisBuffer from the reader thread and lets the GUI thread reset or shift
 * it. Every block copy and count change happens under captureLock. The on/off flags are read
 * before the lock is taken. AnalysisCount is stored with release order after each copy, so a
 * thread that loads it with acquire sees the blocks below it already written.
 */
#include "stream/ts_capture.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace stream {

std::array<TsBlock, AnalysisBufferBlocks> AnalysisBuffer{};

namespace {
// Orders a block copy of the reader against a reset of the buffer by the GUI thread.
std::mutex captureLock;

bool captureWanted(const StreamState& st) {
    return st.AnalysisCaptureOn.load(std::memory_order_relaxed) && !st.ProgramListShown.load(std::memory_order_relaxed);
}

// With the lock held.
CaptureResult captureLocked(StreamState& st, const uint8_t* block) {
    const uint16_t count = st.AnalysisCount.load(std::memory_order_relaxed);
    // count <= maximum: up to AnalysisMax + 1 blocks are held; the buffer has room for 9362.
    const uint16_t maximum = std::min<uint16_t>(st.AnalysisMax.load(std::memory_order_relaxed), AnalysisMaxLimit);
    // Refusing only when count exceeds the maximum lets one block more than AnalysisMax in. With
    // AnalysisMax 10, blocks 0 to 10 are held. The highest index, 9360 at most, stays inside the
    // buffer.
    if (count > maximum)
        return CaptureResult::NotWanted;
    // A refused block leaves the count unchanged, so the next good block takes its slot.
    if (!AllPacketStartsSynced(block))
        return CaptureResult::Misaligned;
    std::memcpy(AnalysisBuffer[count].data(), block, TsBlockSize);
    st.AnalysisCount.store(static_cast<uint16_t>(count + 1), std::memory_order_release);
    return count == 0 ? CaptureResult::First : CaptureResult::Captured;
}

}  // namespace

CaptureResult CaptureBlock(StreamState& st, const uint8_t* block) {
    if (!captureWanted(st))
        return CaptureResult::NotWanted;
    std::lock_guard lock(captureLock);
    return captureLocked(st, block);
}

CaptureTally CaptureBlocks(StreamState& st, const TsBlock* blocks, uint32_t count) {
    CaptureTally tally;
    if (count == 0 || !captureWanted(st))
        return tally;
    std::lock_guard lock(captureLock);
    for (uint32_t i = 0; i < count; ++i) {
        switch (captureLocked(st, blocks[i].data())) {
        case CaptureResult::Misaligned: ++tally.misaligned; break;
        case CaptureResult::First: tally.first = true; break;
        case CaptureResult::NotWanted: return tally;  // the buffer is full: so are the later ones
        case CaptureResult::Captured: break;
        }
    }
    return tally;
}

void InitAnalyseBuffer(StreamState& st) {
    std::lock_guard lock(captureLock);
    std::memset(AnalysisBuffer.data(), 0, sizeof(AnalysisBuffer));
    st.AnalysisCount.store(0, std::memory_order_release);
}

void RestartCapture(StreamState& st) {
    std::lock_guard lock(captureLock);
    st.AnalysisCount.store(0, std::memory_order_release);
}

void DropCapturedBlocks(StreamState& st, uint16_t count) {
    std::lock_guard lock(captureLock);
    const uint16_t held = st.AnalysisCount.load(std::memory_order_relaxed);
    count = std::min(count, held);
    // For example, with 100 held and 60 dropped, blocks 60 to 99 move to 0 to 39 and the count
    // becomes 40. A count above the number held is clamped to it.
    std::memmove(AnalysisBuffer[0].data(), AnalysisBuffer[count].data(), size_t(held - count) * TsBlockSize);
    st.AnalysisCount.store(static_cast<uint16_t>(held - count), std::memory_order_release);
}

}  // namespace stream
