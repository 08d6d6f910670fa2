#pragma once
// The video panel `pnlVideo`: the widget into which the
// playback graph's video renderer draws. It paints the current decoded frame stretched over
// its whole client rectangle (the renderer's aspect-ratio mode "none": the
// window layout gives the panel the picture's shape), or, while it has no
// picture, its fill colour (medium grey 0xA4A0A0 at first) with its caption centred.
//
// Frames arrive from GStreamer's streaming thread (presentFrame). Where the panel has an X
// window of its own (the xcb platform), that thread puts each picture on it at once
// (stream/panel_window_painter.h), whatever holds the GUI thread; the GUI thread paints the
// same frame when Qt repaints the panel. Elsewhere frames are handed to the GUI thread
// without blocking it: the newest frame is kept under a small lock and one repaint is queued
// at a time.

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include "stream/panel_window_painter.h"
#include "stream/video_frame.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace stream {

class VideoPanel;

// A link from the graph to a panel that stays safe to use from a streaming thread after the
// panel is destroyed (the panel clears it in its destructor).
class VideoPanelLink {
public:
    // Called on any thread: shows the frame on the panel, if the panel still exists.
    void present(const std::shared_ptr<const VideoFrame>& frame);
    // Called on any thread: the size the panel last painted at (empty once it is gone).
    QSize paintSize();
    // Called on any thread: an image of `size` to make the next picture in, one of the
    // panel's own window's (null when the pictures do not go there).
    QImage canvas(const QSize& size);
    // Called on any thread: the note shown under the caption while there is no picture.
    void setNotice(const QString& notice);
    bool alive();

private:
    friend class VideoPanel;
    std::mutex mutex_;
    VideoPanel* panel_ = nullptr;
};

class VideoPanel : public QWidget {
    Q_OBJECT
public:
    // The medium grey of the panel while no picture is shown.
    static constexpr uint32_t NoPictureTColor = 0xA4A0A0;

    explicit VideoPanel(QWidget* parent = nullptr);
    ~VideoPanel() override;

    std::shared_ptr<VideoPanelLink> link() const { return link_; }
    // GUI thread: a new link, for a graph being built or as one is freed. The graphs before
    // can show nothing more; a picture one of them gave since the panel was last filled goes too.
    std::shared_ptr<VideoPanelLink> newLink();

    // Any thread: a new current frame; the panel repaints once on the GUI thread.
    void presentFrame(const std::shared_ptr<const VideoFrame>& frame);
    void presentFrame(const QImage& frame) { presentFrame(VideoFrame::fromImage(frame)); }
    // GUI thread: paints at once (repaint, no event loop) a frame that came since the last
    // paint; nothing when none waits. For code that holds the GUI thread for a while.
    void paintWaitingFrame();

    // GUI thread. Drops the picture and fills the panel with this colour until the next
    // frame (the grey fill of a PID change).
    void fillColor(const QColor& colour);
    // The caption drawn while no picture is shown (TPanel caption).
    void setCaption(const QString& caption);
    QString caption() const;
    // A second line under the caption (for instance "No data on video PID 0x0100").
    void setNotice(const QString& notice);
    QString notice() const;

    // The colour shown at (x, y) of the panel as a TColor (0x00BBGGRR), or -1 outside it:
    // what the window's pixel checks read. GUI thread.
    int pixel(int x, int y);

    // Any thread.
    QImage currentFrame() const;      // the frame shown, whole (null when none)
    QSize frameSize() const;          // its size (empty when none)
    bool hasPicture() const;          // a frame is shown (no fill since)
    uint64_t framesReceived() const { return framesReceived_.load(); }
    uint64_t framesPainted() const { return framesPainted_.load(); }

signals:
    void clicked();        // the operator clicked the panel
    void frameShown();     // a new frame has been painted

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    friend class VideoPanelLink;
    void onFrameQueued();
    void showThroughSurface();
    // Counts the frame of `serial` as shown, once, whichever road showed it first.
    bool countShown(uint64_t serial);
    // Streaming thread: puts the frame on the panel's own window; false when it cannot.
    bool paintOnWindow(const std::shared_ptr<const VideoFrame>& frame, uint64_t serial);

    std::shared_ptr<VideoPanelLink> link_;
    mutable std::mutex frameMutex_;
    std::shared_ptr<const VideoFrame> frame_;  // guarded by frameMutex_
    bool pictureShown_ = false;  // guarded by frameMutex_
    bool filledSinceLink_ = false;  // guarded by frameMutex_
    QColor fill_{160, 160, 164};
    QString caption_;
    QString notice_;           // guarded by frameMutex_
    std::atomic<bool> repaintQueued_{false};
    std::atomic<uint64_t> framesReceived_{0};
    std::atomic<uint64_t> framesPainted_{0};
    std::atomic<uint64_t> lastPaintedSerial_{0};
    std::atomic<uint64_t> frameSerial_{0};
    // The road onto the panel's own window (made on the GUI thread when first shown on X; used
    // by the thread that presents a frame, under the link's lock).
    std::unique_ptr<PanelWindowPainter> windowPainter_;
    std::atomic<bool> onWindow_{false};  // shown, and the road is there
    bool readingBack_ = false;           // pixel() renders the panel (GUI thread)
    std::atomic<uint32_t> width_{0}, height_{0};  // painted last, for the graph's threads
};

}  // namespace stream
