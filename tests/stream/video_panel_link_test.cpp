// The video panel's links from the graphs: once the panel renews its link (a graph is built
// or freed), the graphs before show nothing more, and a picture one of them gave since the
// panel was last filled (the grey of a change) goes too; without a fill the picture stays
// until the next graph's.

#include "stream/video_panel.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace {

std::shared_ptr<const stream::VideoFrame> picture(QRgb colour) {
    QImage image(32, 24, QImage::Format_RGB32);
    image.fill(colour);
    return stream::VideoFrame::fromImage(image);
}

}  // namespace

TEST(VideoPanelLinks, ARenewedLinkLeavesOnlyWhatCameBeforeTheLastFill) {
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255), green = qRgb(0, 255, 0);
    const struct {
        const char* what;
        bool fill;       // the panel is filled after the first picture
        bool lateAfter;  // the graph gives a picture after that
        bool shown;      // a picture is shown once the link is renewed
        QRgb colour;     // its colour
    } cases[] = {
        {"a picture given after the fill goes", true, true, false, 0},
        {"a fill with nothing after it stays", true, false, false, 0},
        {"without a fill the last picture stays", false, false, true, red},
        {"without a fill the newest picture stays", false, true, true, blue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stream::VideoPanel panel;
        panel.resize(32, 24);
        const std::shared_ptr<stream::VideoPanelLink> before = panel.newLink();
        before->present(picture(red));
        if (c.fill)
            panel.fillColor(QColor(160, 160, 164));
        if (c.lateAfter)
            before->present(picture(blue));

        const std::shared_ptr<stream::VideoPanelLink> after = panel.newLink();
        ASSERT_EQ(panel.hasPicture(), c.shown);
        if (c.shown)
            EXPECT_EQ(panel.currentFrame().pixel(4, 4), c.colour);
        else
            EXPECT_EQ(panel.pixel(4, 4), 0xA4A0A0);  // the fill, as a TColor

        // The graph before shows nothing more; the one after does.
        const uint64_t received = panel.framesReceived();
        EXPECT_FALSE(before->alive());
        before->present(picture(green));
        EXPECT_EQ(panel.framesReceived(), received);
        EXPECT_EQ(panel.hasPicture(), c.shown);
        after->present(picture(green));
        ASSERT_TRUE(panel.hasPicture());
        EXPECT_EQ(panel.currentFrame().pixel(4, 4), green);
    }
}
