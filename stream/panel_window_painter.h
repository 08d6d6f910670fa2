#pragma once
// Puts the panel's pictures straight onto its own native window from the thread that made
// them (the graph's streaming thread), through GStreamer's X image sink: the picture no longer
// waits for the GUI thread, whatever holds it. Used where the panel has an X window of its own;
// elsewhere the panel paints on the GUI thread.

#include <QImage>

#include <cstdint>
#include <mutex>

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
    // Any thread: puts the picture (RGB32, the window's size) on the window at once; false
    // when it could not.
    bool paint(const QImage& picture);

private:
    std::mutex mutex_;
    GstElement* sink_ = nullptr;
    GstPad* source_ = nullptr;  // ours, linked to the sink's input
    QSize caps_;                // the size last announced
};

}  // namespace stream
