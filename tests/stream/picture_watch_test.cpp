// The picture watch: a picture is old once the stream or the frames have stood still a second.

#include "stream/picture_watch.h"

#include <gtest/gtest.h>

TEST(PictureWatch, APictureGoesStaleOnceTheBytesOrTheFramesStandStillASecond) {
    const struct {
        const char* what;
        bool bytesMove, framesMove;
        bool stale;
    } cases[] = {
        {"both moving", true, true, false},
        {"the stream stopped, frames still draining", false, true, true},
        {"the frames stopped, bytes still coming", true, false, true},
        {"nothing moving", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stream::PictureWatch watch;
        uint64_t bytes = 1000, frames = 10;
        EXPECT_FALSE(watch.stale(bytes, frames, 5'000));
        bool staleAt999 = true, staleAt1000 = false;
        for (uint64_t ms = 5'100; ms <= 6'000; ms += 100) {
            bytes += c.bytesMove ? 188 : 0;
            frames += c.framesMove ? 1 : 0;
            const bool stale = watch.stale(bytes, frames, ms);
            if (ms == 5'900)
                staleAt999 = stale;
            if (ms == 6'000)
                staleAt1000 = stale;
        }
        EXPECT_FALSE(staleAt999);
        EXPECT_EQ(staleAt1000, c.stale);
    }
    // Moving again, the picture lives again.
    stream::PictureWatch watch;
    watch.stale(0, 0, 0);
    EXPECT_TRUE(watch.stale(0, 0, 1'000));
    EXPECT_FALSE(watch.stale(188, 1, 1'100));
}
