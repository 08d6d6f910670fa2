// The channel-A trace that VARKENDALE_TRACE_A asks for.

#include "hardware/transfer_trace.h"

#include <gtest/gtest.h>

#include <cstdlib>

// A path in a folder that does not exist must fail, with the variable, the path and the system's
// reason in the error.
TEST(ChannelATrace, AFileThatCannotBeWrittenIsAClearError) {
    setenv("VARKENDALE_TRACE_A", "/nonexistent-folder/trace.txt", 1);
    std::string error;
    EXPECT_FALSE(hw::openChannelATraceFromEnvironment(error));
    EXPECT_EQ(error, "VARKENDALE_TRACE_A: cannot write the channel-A trace /nonexistent-folder/trace.txt: "
                     "No such file or directory");
    // With the variable unset no trace is asked for, so opening succeeds and leaves no error.
    unsetenv("VARKENDALE_TRACE_A");
    error.clear();
    EXPECT_TRUE(hw::openChannelATraceFromEnvironment(error));  // no trace asked for
    EXPECT_TRUE(error.empty());
    hw::setChannelATraceFile("");
}
