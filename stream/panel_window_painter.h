#pragma once
// Puts the panel's pictures straight onto its own native window from the thread that made
// them (the graph's streaming thread), through GStreamer's X image sink: the picture no longer
// waits for the GUI thread, whatever holds it. Used where the panel has an X window of its own;
// elsewhere the panel paints on the GUI thread.
//
// A picture can be made straight into one of the sink's own images (canvas()): painted, it
// goes onto the window without a copy.

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>

typedef struct _GstBufferPool GstBufferPool;
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace stream {

class PanelWindowPainter {
public:
    // On the X window `window` (the sink's own connection to the display).
    explicit PanelWindowPainter(uintptr_t window);
    ~PanelWindowPainter();
    PanelWindowPainter(const PanelWindowPainter&) = delete;
    PanelWindowPainter& operator=(const PanelWindowPainter&) = delete;

    // The sink runs on the window.
    bool ready() const { return sink_ != nullptr; }
    // Any thread: an RGB32 image of `size` over one of the sink's own images, not shown yet
    // and held by nobody else, for a picture to be made into; a null image when there is none.
    // The image keeps the sink's image for as long as any copy of it lives.
    QImage canvas(const QSize& size);
    // Any thread: puts the picture (RGB32, the window's size) on the window at once; false
    // when it could not. A picture made into a canvas goes as it is, any other is copied.
    bool paint(const QImage& picture);

    struct Canvases;  // the canvases handed out and not yet let go

private:
    // Tells the sink of pictures of `size` from now on, in the window's size now (mutex_ held).
    bool announce(const QSize& size);

    std::mutex mutex_;
    GstElement* sink_ = nullptr;
    GstPad* source_ = nullptr;        // ours, linked to the sink's input
    QSize caps_;                      // the size last announced
    GstBufferPool* pool_ = nullptr;   // the sink's images at that size (none: not to be had)
    std::shared_ptr<Canvases> canvases_;
};

}  // namespace stream
