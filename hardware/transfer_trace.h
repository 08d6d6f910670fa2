#pragma once
// Plain-text trace of channel A, one line per transfer ("W" or "R", then the bytes in
// hex), into the file that VARKENDALE_TRACE_A names.

#include <cstdint>
#include <string>

namespace hw {

void traceChannelA(char direction, const uint8_t* bytes, uint32_t count);
// A line of its own for a channel closed: "C A" or "C B".
void traceChannelClosed(char channel);
// Redirects the trace (empty: off); the environment variable is read at first use otherwise.
void setChannelATraceFile(const std::string& path);
// Opens the file that VARKENDALE_TRACE_A names, if any, at start-up: false with `error`
// naming the file and the reason when it cannot be written.
bool openChannelATraceFromEnvironment(std::string& error);

}  // namespace hw
