/*
 * Writes channel-A transfers and channel closures as text lines to one trace file that all callers
 * share under one mutex. The file comes from VARKENDALE_TRACE_A at the first trace call, unless
 * setChannelATraceFile or openChannelATraceFromEnvironment chose it before; each line is flushed
 * at once.
 */
#include "hardware/transfer_trace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace hw {
namespace {

std::mutex traceMutex;
FILE* traceFile = nullptr;
bool traceResolved = false;

// The caller holds traceMutex. Any earlier file is closed first, and the trace counts as resolved
// even after a failed open, so a bad path is not retried on every transfer.
bool openTrace(const std::string& path, std::string* error) {
    if (traceFile)
        std::fclose(traceFile);
    traceFile = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    traceResolved = true;
    if (path.empty() || traceFile)
        return true;
    if (error)
        *error = "cannot write the channel-A trace " + path + ": " + std::strerror(errno);
    return false;
}

// An unset variable gives an empty path, which turns tracing off.
const char* environmentPath() {
    const char* path = std::getenv("VARKENDALE_TRACE_A");
    return path ? path : "";
}

}  // namespace

void setChannelATraceFile(const std::string& path) {
    std::lock_guard lock(traceMutex);
    openTrace(path, nullptr);
}

bool openChannelATraceFromEnvironment(std::string& error) {
    std::lock_guard lock(traceMutex);
    if (!openTrace(environmentPath(), &error)) {
        error = "VARKENDALE_TRACE_A: " + error;
        return false;
    }
    return true;
}

namespace {

// The trace file, opened from the environment at first use; null when no trace is written.
FILE* resolvedTrace() {
    if (!traceResolved)
        openTrace(environmentPath(), nullptr);
    return traceFile;
}

}  // namespace

void traceChannelClosed(char channel) {
    std::lock_guard lock(traceMutex);
    if (!resolvedTrace())
        return;
    std::fprintf(traceFile, "C %c\n", channel);
    std::fflush(traceFile);
}

void traceChannelA(char direction, const uint8_t* bytes, uint32_t count) {
    std::lock_guard lock(traceMutex);
    if (!resolvedTrace())
        return;
    std::fputc(direction, traceFile);
    for (uint32_t i = 0; i < count; ++i)
        std::fprintf(traceFile, " %02X", bytes[i]);
    std::fputc('\n', traceFile);
    std::fflush(traceFile);
}

}  // namespace hw
