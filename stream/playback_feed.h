#pragma once
// The feed of the playback graph: the reader thread hands the
// transport-stream bytes to the graph through these two calls. Both are safe to call from
// the reader thread while the GUI thread builds or frees the graph.
//
// Without a graph each call reports "... "No Graph""; a failing call frees the graph and
// reports "UniversalSourceSendData stop" / "UniversalSource Buffer issue => stop". The
// message boxes are put up by the GUI thread (stream::postMessage), which also turns
// `LedGraphe` off; the reader never waits for them.

#include <atomic>
#include <cstdint>

namespace stream {

class FeedHistory;

// Tells the source how many bytes each following SendData carries (blocks of 188 bytes).
void UniversalSourceSetBuffer(uint32_t byteCount);
// Pushes byteCount transport-stream bytes (whole 188-byte packets) into the graph.
void UniversalSourceSendData(const uint8_t* buffer, uint32_t byteCount);
// UniversalSourceSendData while the feed switch `feedOn` is on. The switch is read under the
// graph's lock: once it is off, a graph freed after it is never entered and no "No Graph" is
// reported, and a free waits for a call that still found it on. So whoever frees the graph
// needs no wait after switching the feed off.
// `held`, when given, holds the packets fed so far ending with these: the first call after
// the graph's PIDs were mapped starts from a key frame among them (FeedHistory::appendReplay).
void UniversalSourceSendDataWhileOn(const std::atomic<uint8_t>& feedOn, const uint8_t* buffer, uint32_t byteCount,
                                    const FeedHistory* held = nullptr);
// A graph has been mapped and no feed call has reached it since.
bool UniversalSourceStartPending();
// The time the feed's packets are stamped with when they go to the graph or are held for it
// (monotonic, in nanoseconds): the graph times them by it.
uint64_t FeedTimeNs();

}  // namespace stream
