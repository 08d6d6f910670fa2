#include "hardware/transfer_trace.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace hw {
namespace {

std::mutex traceMutex;
FILE* traceFile = nullptr;
bool traceResolved = false;

void openTrace(const std::string& path) {
    if (traceFile)
        std::fclose(traceFile);
    traceFile = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
    traceResolved = true;
}

}  // namespace

void setChannelATraceFile(const std::string& path) {
    std::lock_guard lock(traceMutex);
    openTrace(path);
}

void traceChannelA(char direction, const uint8_t* bytes, uint32_t count) {
    std::lock_guard lock(traceMutex);
    if (!traceResolved) {
        const char* path = std::getenv("VARKENDALE_TRACE_A");
        openTrace(path ? path : "");
    }
    if (!traceFile)
        return;
    std::fputc(direction, traceFile);
    for (uint32_t i = 0; i < count; ++i)
        std::fprintf(traceFile, " %02X", bytes[i]);
    std::fputc('\n', traceFile);
    std::fflush(traceFile);
}

}  // namespace hw
