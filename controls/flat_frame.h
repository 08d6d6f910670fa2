#pragma once
// The frame styles of the flat check box (around its box) and of the framed memo (its
// border): 3-D edges, shadows and frame rectangles that show always or only while the control
// is hovered (the mouse is over it or it has the focus).

#include "controls/gdi_draw.h"

#include <QColor>

namespace ctl {

// The memo's TzcEditType starts with these eleven styles, in the same order.
enum TzcBtnType {
    zcbtNormal,
    zcbtFlat,
    zcbtAlwaysFlat,
    zcbtFlatFocusFrame,
    zcbtAlwaysFlatFocusFrame,
    zcbtFlatThickFrame,
    zcbtAlwaysFlatThickFrame,
    zcbtFlatRaised,
    zcbtAlwaysFlatRaised,
    zcbtFlatShadow,
    zcbtAlwaysFlatShadow
};

struct FlatFrameColours {
    QColor frame;
    QColor shadow;
    QColor nonShadow;
};

// The frame of r by style: sunken or raised edges (r moves in as they are drawn) or the
// shadow fills, then one or two frame rectangles. With faceBetweenEdges, the left and top
// lines between the outer and the inner edge are filled in the button face colour.
void PaintFlatFrame(QPainter& painter, GdiRect& r, TzcBtnType style, bool hovered, const FlatFrameColours& colours,
                    bool faceBetweenEdges);

}  // namespace ctl
