// The picture watch: a picture is old once the stream has stood still a second and the frames
// it left have been shown.

#include "stream/picture_watch.h"

#include <gtest/gtest.h>

TEST(PictureWatch, APictureGoesStaleOnceTheStreamHasStoppedAndItsFramesAreShown) {
    const struct {
        const char* what;
        bool bytesMove, framesMove;
        bool stale;
    } cases[] = {
        {"both moving", true, true, false},
        {"the stream stopped, frames still coming out of the graph", false, true, false},
        {"no frame while the stream flows (a graph waiting for a key frame)", true, false, false},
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
    // The stream stopped a second ago, the last frame came 300 ms ago; moving again, the
    // picture lives again.
    stream::PictureWatch watch;
    watch.stale(0, 0, 0);
    EXPECT_FALSE(watch.stale(0, 1, 700));
    EXPECT_FALSE(watch.stale(0, 1, 999));
    EXPECT_TRUE(watch.stale(0, 1, 1'000));
    EXPECT_FALSE(watch.stale(188, 2, 1'100));
}
