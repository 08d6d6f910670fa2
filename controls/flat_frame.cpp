/*
 * Draws the eleven shared frame styles around one rectangle, for both the check box's box and the
 * memo's border. Edge styles draw through GdiDrawEdge on the caller's rectangle, which is passed
 * by reference, so the caller sees it moved inward afterwards. Shadow fills and frame rectangles
 * draw within r as it stands at that moment.
 */
#include "controls/flat_frame.h"

#include "controls/standard_colors.h"

namespace ctl {

void PaintFlatFrame(QPainter& painter, GdiRect& r, TzcBtnType style, bool hovered, const FlatFrameColours& colours,
                    bool faceBetweenEdges) {
    const TzcBtnType s = style;
    // The outer edge goes on all four sides, then the optional face lines, then the inner edge on
    // the right and bottom only.
    auto edges = [&](EdgeKind outer, EdgeKind inner) {
        GdiDrawEdge(painter, r, outer, bfRect, true);
        if (faceBetweenEdges) {
            const QColor face(clBtnFace);
            // These lines fall just inside the outer edge, because r has already moved in by the
            // time they are drawn.
            GdiFillRect(painter, {r.Left, r.Top, r.Left + 1, r.Bottom - 1}, face);
            GdiFillRect(painter, {r.Left, r.Top, r.Right - 1, r.Top + 1}, face);
        }
        GdiDrawEdge(painter, r, inner, bfRight | bfBottom, true);
    };
    // zcbtNormal always gets the sunken look, and zcbtFlat gets it while hovered. zcbtAlwaysFlat
    // and unhovered flat styles draw nothing in this branch. The black polyline is drawn last,
    // over the left and top edges.
    if (s == zcbtNormal || (s == zcbtFlat && hovered)) {
        edges(EdgeKind::SunkenOuter, EdgeKind::SunkenInner);
        GdiPolyline(painter, {{r.Left, r.Bottom - 1}, {r.Left, r.Top}, {r.Right, r.Top}}, QColor(clBlack));
    } else if ((s == zcbtFlatRaised && hovered) || s == zcbtAlwaysFlatRaised) {
        edges(EdgeKind::RaisedOuter, EdgeKind::RaisedInner);
    } else if (s == zcbtFlatShadow || s == zcbtAlwaysFlatShadow) {
        const QColor ns = colours.nonShadow;
        // The non-shadow colour first fills a 3-pixel band along the bottom and right, which
        // erases any earlier shadow. The 2-pixel shadow then covers that band starting 2 pixels in
        // from the left and top.
        GdiFillRect(painter, {r.Left, r.Bottom - 3, r.Left + 3, r.Bottom}, ns);
        GdiFillRect(painter, {r.Right - 3, r.Top, r.Right, r.Top + 3}, ns);
        GdiFillRect(painter, {r.Right - 3, r.Top, r.Right, r.Bottom}, ns);
        GdiFillRect(painter, {r.Left, r.Bottom - 3, r.Right, r.Bottom}, ns);
        if (hovered || s == zcbtAlwaysFlatShadow) {
            GdiFillRect(painter, {r.Left + 2, r.Bottom - 2, r.Right, r.Bottom}, colours.shadow);
            GdiFillRect(painter, {r.Right - 2, r.Top + 2, r.Right, r.Bottom}, colours.shadow);
        }
    }
    if ((s == zcbtFlatFocusFrame && hovered) || s == zcbtAlwaysFlatFocusFrame) {
        GdiFrameRect(painter, r, colours.frame);
    } else if ((s == zcbtFlatThickFrame && hovered) || s == zcbtAlwaysFlatThickFrame) {
        // The second rectangle sits 1 pixel inside the first, which gives a frame 2 pixels thick.
        GdiFrameRect(painter, r, colours.frame);
        GdiRect inner = r;
        inner.Inflate(-1, -1);
        GdiFrameRect(painter, inner, colours.frame);
    }
}

}  // namespace ctl
