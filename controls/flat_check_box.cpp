/*
 * Lays out and paints a flat check box from a single CheckBoxLook value, and implements the flat
 * button base and the check box control on top of it. The geometry and pixel helpers need no
 * widget, so PaintCheckBox depends only on the look it is given. The controls collect their
 * properties with Look(), and Paint forwards to DrawControl, which hands that look to
 * PaintCheckBox. Mouse releases, Space releases and accelerators all end in ToggleState, which
 * runs through SetState and Click, so OnClick fires only on a real change. fPressed and fSpaceDown
 * hold a press until its release and are cleared when the focus leaves.
 */
#include "controls/flat_check_box.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace ctl {

// ---- Geometry and glyphs ----

namespace {

using GlyphRows = std::array<const char*, 7>;

// Each string is one glyph row, from top to bottom. An 'X' at column j marks a drawn cell and any
// other character leaves it blank. Every row is exactly 7 characters long, which is what
// CheckGlyphCell's bounds check depends on.
constexpr GlyphRows GlyphNormal = {"......X", ".....XX", "X...XXX", "XX.XXX.", "XXXXX..", ".XXX...", "..X...."};
constexpr GlyphRows GlyphCross = {"XX...XX", ".XX.XX.", "..XXX..", "...X...", "..XXX..", ".XX.XX.", "XX...XX"};
constexpr GlyphRows GlyphSlash = {".....XX", "....XX.", "...XX..", "..XX...", ".XX....", "XX.....", "X......"};

// The pattern as the unit builds it from a character grid: "1" grey, space white.
constexpr std::array<const char*, 12> GrayedGrid = {
    " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ",
    " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ", " 1 1 1 1 1 1", "            ",
};

// Turns GrayedGrid into a 12 x 12 image. Every character other than '1' becomes white, so only the
// '1' cells come out grey.
QImage buildGrayedPattern() {
    QImage image(12, 12, QImage::Format_RGB32);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            image.setPixel(x, y, GrayedGrid[y][x] == '1' ? qRgb(128, 128, 128) : qRgb(255, 255, 255));
    return image;
}

}  // namespace

bool CheckGlyphCell(TzcBtnGlyphType glyph, int row, int column) {
    // Cells outside 0..6 return false instead of reading past the 7-character rows.
    if (row < 0 || row > 6 || column < 0 || column > 6)
        return false;
    // zcbgType1 picks GlyphCross and zcbgType2 picks GlyphSlash. Every other value falls back to
    // GlyphNormal.
    const GlyphRows& rows = glyph == zcbgType1 ? GlyphCross : glyph == zcbgType2 ? GlyphSlash : GlyphNormal;
    return rows[row][column] == 'X';
}

const QImage& GrayedPattern() {
    // The static is built on the first call and then shared, so the grid is converted only once.
    static const QImage pattern = buildGrayedPattern();
    return pattern;
}

CheckBoxGeometry CheckBoxLayout(int width, int height, TAlignment alignment, zbHorzAlign placement) {
    CheckBoxGeometry g;
    int top = 0;
    switch (placement) {
    // With height 20, (20 - 13) / 2 = 3, so the box covers rows 3..16. With height 10, -3 / 2
    // gives -1, so the box starts one pixel above the control.
    case zbha_Center: top = (height - CheckBoxSize) / 2; break;  // C++ division truncates toward zero
    case zbha_Top: top = 0; break;
    case zbha_Bottom: top = height - CheckBoxSize; break;
    }
    // At width 97, right alignment puts the box at 84..97 and the text at 0..80. Left alignment
    // puts the box at 0..13 and the text at 17..97. Either way a 4-pixel gap separates box and
    // text.
    if (alignment == taRightJustify) {
        g.box = {width - CheckBoxSize, top, width, top + CheckBoxSize};
        g.text = {0, 0, width - 17, height};
    } else {
        g.box = {0, top, CheckBoxSize, top + CheckBoxSize};
        g.text = {17, 0, width, height};
    }
    g.focus = g.text;
    if (alignment == taRightJustify)
        g.focus.Right += 1;
    // Focus is copied before this shrink. At width 97 and height 20 with left alignment, text
    // becomes 19,2,95,18 while focus stays 17,0,97,20.
    g.text.Inflate(-2, -2);
    return g;
}

std::vector<QPoint> CheckGlyphPixels(TzcBtnGlyphType glyph, const GdiRect& box) {
    std::vector<QPoint> pixels;
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 7; ++j)
            if (CheckGlyphCell(glyph, i, j))
                pixels.emplace_back(box.Left + j + 3, box.Top + i + 3);
    return pixels;
}

std::vector<QPoint> GrayedPixels(const GdiRect& box) {
    GdiRect target = box;
    target.Inflate(-2, -2);
    std::vector<QPoint> pixels;
    // A box smaller than the inset returns no pixels here, before any division by the target's
    // width or height.
    if (target.IsEmpty())
        return pixels;
    const QImage& pattern = GrayedPattern();
    const int w = target.Width();
    const int h = target.Height();
    for (int y = 0; y < h; ++y) {
        const int sy = y * 10 / h;  // the 10 x 10 part fitted to the target, nearest pixel
        for (int x = 0; x < w; ++x) {
            // Since x < w, sx always stays below 10. At w = 9 each x maps to itself (8 * 10 / 9 =
            // 8). At w = 20, x = 19 maps to 190 / 20 = 9.
            const int sx = x * 10 / w;
            // Only pixels that are not white are returned. The caller paints them grey over the
            // box fill, so the white cells show the box colour.
            if (pattern.pixel(sx, sy) != qRgb(255, 255, 255))
                pixels.emplace_back(target.Left + x, target.Top + y);
        }
    }
    return pixels;
}

void PaintCheckBox(QPainter& painter, const CheckBoxLook& look) {
    // 1. Layout.
    const CheckBoxGeometry g = CheckBoxLayout(look.width, look.height, look.alignment, look.horzAlign);
    // This is a copy, because PaintFlatFrame takes its rectangle by reference and moves it inward
    // as it draws the edges.
    GdiRect b = g.box;

    // 2. Background and box.
    painter.fillRect(QRect(0, 0, look.width, look.height), look.color);
    // A disabled box takes the background colour and blends into the control, and its glyph is
    // drawn grey instead of in glyphColor.
    const QColor boxColour = look.enabled ? look.glyphBkColor : look.color;
    GdiFillRect(painter, b, boxColour);

    // 3. The state.
    if (look.state == cbChecked) {
        const QColor c = look.enabled ? look.glyphColor : QColor(clGray);
        for (const QPoint& p : CheckGlyphPixels(look.glyphType, b))
            painter.fillRect(QRect(p, QSize(1, 1)), c);
    } else if (look.state == cbGrayed) {
        // White is transparent: the box colour (the brush) shows through.
        for (const QPoint& p : GrayedPixels(b))
            painter.fillRect(QRect(p, QSize(1, 1)), QColor(clGray));
    }

    // 4. The frame; hovered: the mouse is over the control or it has the focus.
    PaintFlatFrame(painter, b, look.frameStyle, look.mouseIn || look.focused,
                   {look.frameColor, look.shadowColor, look.nonShadowColor}, false);

    // 5. The caption.
    QFont font = look.font;
    // Bold is switched off explicitly in every other case, even when look.font is bold itself.
    font.setBold(look.defaultLook == dlfBold && look.focused);  // else regular
    painter.setFont(font);
    DrawCaption(painter, g.text, look.caption,
                CaptionLayout(look.horzAlign, look.alignment, look.multipleLines, look.wordWrap), look.enabled,
                look.fontColour);

    // 6. The focus rectangle.
    if (look.focusFrame && look.focused)
        GdiDrawFocusRect(painter, g.focus);
}

// ---- TzcFlatCustomBtn ----

TzcFlatCustomBtn::TzcFlatCustomBtn(QWidget* parent) : TzControl(parent) {
    // The default size matches CheckBoxLook's defaults. Mouse tracking lets mouseMoveEvent fire
    // OnMouseMove without a button held down.
    resize(97, 20);
    setMouseTracking(true);
    // This applies the initial enabled state to mouse hit testing. changeEvent keeps it up to date
    // afterwards.
    UpdateHitTest();
}

void TzcFlatCustomBtn::paintEvent(QPaintEvent*) {
    const QImage picture = PaintToImage();
    // The control is painted only from the finished picture, drawn at the widget's origin.
    QPainter(this).drawImage(0, 0, picture);
}

void TzcFlatCustomBtn::enterEvent(QEnterEvent*) {
    // fMouseIn is set only when CanFocus holds, so a control that cannot take the focus never
    // shows the hover frame. The zcbtNormal frame ignores hover, so it skips the repaint.
    fMouseIn = CanFocus(this);
    if (fLook != zcbtNormal)
        update();
    if (OnMouseEnter)
        OnMouseEnter();
}

void TzcFlatCustomBtn::leaveEvent(QEvent*) {
    fMouseIn = false;
    if (fLook != zcbtNormal)
        update();
    if (OnMouseLeave)
        OnMouseLeave();
}

void TzcFlatCustomBtn::focusInEvent(QFocusEvent*) {
    // Focus counts as hover for the frame, makes the caption bold and draws the focus rectangle,
    // so every style needs a repaint here.
    update();
    if (OnEnter)
        OnEnter();
}

void TzcFlatCustomBtn::focusOutEvent(QFocusEvent*) {
    update();
    if (OnExit)
        OnExit();
}

void TzcFlatCustomBtn::UpdateHitTest() {
    setAttribute(Qt::WA_TransparentForMouseEvents, !isEnabled());
}

void TzcFlatCustomBtn::changeEvent(QEvent* e) {
    // The base class handles the event first. Only then are enabled, font and palette changes
    // turned into a repaint.
    TzControl::changeEvent(e);
    switch (e->type()) {
    case QEvent::EnabledChange:
        UpdateHitTest();
        if (!isEnabled())
            fMouseIn = false;
        update();
        break;
    case QEvent::FontChange:
    case QEvent::PaletteChange:
        update();
        break;
    default:
        break;
    }
}

// ---- TzcFlatCustomCheckBox ----

TzcFlatCustomCheckBox::TzcFlatCustomCheckBox(QWidget* parent) : TzcFlatCustomBtn(parent) {
    setFocusPolicy(Qt::StrongFocus);  // tab stop on
    // This replaces the base's taCenter. CheckBoxLayout puts the box on the left for every
    // alignment except taRightJustify.
    fAlign = taLeftJustify;
    EnsureDialogKeyDispatch();
}

void TzcFlatCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == FState)
        return;
    // The new state is stored before Click, so OnClick handlers already read it.
    FState = value;
    Click();
}

void TzcFlatCustomCheckBox::Click() {
    fModified = true;
    // If an OnClick handler deletes the control, self becomes null and update() is skipped.
    QPointer<TzcFlatCustomCheckBox> self(this);
    TzControl::Click();  // OnClick
    if (self)
        update();
}

void TzcFlatCustomCheckBox::ToggleState() {
    // Mouse, Space and accelerator toggles are all ignored here when the control cannot take the
    // focus.
    if (!CanFocus(this))
        return;
    switch (FState) {
    // With AllowGrayed the order is unchecked, grayed, checked, unchecked again. Without it,
    // unchecked and checked simply alternate.
    case cbUnchecked: SetState(FAllowGrayed ? cbGrayed : cbChecked); break;
    case cbChecked: SetState(cbUnchecked); break;
    case cbGrayed: SetState(cbChecked); break;
    }
}

bool TzcFlatCustomCheckBox::DialogChar(QChar character) {
    if (!IsAccel(character, fCaption) || !CanFocus(this))
        return false;
    setFocus(Qt::ShortcutFocusReason);
    // If the focus request does not take effect, no toggle happens. True is still returned, so the
    // character counts as handled.
    if (hasFocus())
        ToggleState();
    return true;
}

// Copies every property PaintCheckBox reads, so painting depends on nothing but this value.
CheckBoxLook TzcFlatCustomCheckBox::Look() const {
    CheckBoxLook look;
    look.width = width();
    look.height = height();
    look.color = fColor;
    look.glyphBkColor = fGlyphBkColor;
    look.glyphColor = fGlyphColor;
    look.frameColor = fFrameColor;
    look.shadowColor = fShadowColor;
    look.nonShadowColor = fNonShadowColor;
    look.frameStyle = fLook;
    look.glyphType = fGlyphType;
    look.state = FState;
    look.enabled = isEnabled();
    look.focused = hasFocus();
    look.mouseIn = fMouseIn;
    look.focusFrame = fFocusFrame;
    look.defaultLook = fDeflook;
    look.alignment = fAlign;
    look.horzAlign = fHorzAlign;
    look.multipleLines = fMulti;
    look.wordWrap = fWordWrap;
    look.caption = fCaption;
    look.font = font();
    look.fontColour = FontColor();
    return look;
}

void TzcFlatCustomCheckBox::DrawControl(QPainter& canvas) {
    PaintCheckBox(canvas, Look());
}

void TzcFlatCustomCheckBox::press(QMouseEvent* e) {
    // The platform's button takes the focus and holds the press; the standard handling
    // then fires OnMouseDown.
    if (e->button() == Qt::LeftButton) {
        // Only the left button takes the focus and arms fPressed. Any other button just fires
        // OnMouseDown.
        setFocus(Qt::MouseFocusReason);
        fPressed = true;
    }
    FireMouseEvent(OnMouseDown, e, e->button());
}

void TzcFlatCustomCheckBox::mousePressEvent(QMouseEvent* e) {
    e->accept();
    press(e);
}

void TzcFlatCustomCheckBox::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    // OnDblClick may delete the control, so the press handling that follows is guarded.
    QPointer<TzcFlatCustomCheckBox> self(this);
    if (e->button() == Qt::LeftButton && OnDblClick)
        OnDblClick();
    if (self)
        press(e);  // the platform's button takes the second press as a press
}

void TzcFlatCustomCheckBox::mouseMoveEvent(QMouseEvent* e) {
    e->accept();
    FireMouseEvent(OnMouseMove, e, Qt::NoButton);
}

void TzcFlatCustomCheckBox::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
    QPointer<TzcFlatCustomCheckBox> self(this);
    const QPoint p = e->position().toPoint();
    // Any left release clears fPressed. The toggle happens only if the release lies inside rect(),
    // so dragging off the control before releasing cancels the click.
    if (e->button() == Qt::LeftButton && fPressed) {
        fPressed = false;
        if (rect().contains(p))
            ToggleState();  // the button's click notification
    }
    // ToggleState can fire OnClick, which may delete the control. OnMouseUp is sent only if the
    // control still exists.
    if (self)
        FireMouseEvent(OnMouseUp, e, e->button());
}

void TzcFlatCustomCheckBox::keyPressEvent(QKeyEvent* e) {
    const int key = FireKeyEvent(OnKeyDown, e);
    // When FireKeyEvent returns 0, handling ends here and the event is accepted.
    if (key == 0) {
        e->accept();
        return;
    }
    // Space only arms fSpaceDown, and the toggle waits for the release. Auto-repeats leave the
    // flag as it already is.
    if (key == Qt::Key_Space) {
        e->accept();
        if (!e->isAutoRepeat())
            fSpaceDown = true;
        return;
    }
    if (FireKeyPress(OnKeyPress, e)) {
        e->accept();
        return;
    }
    e->ignore();  // on to the window: dialog keys and accelerators
}

void TzcFlatCustomCheckBox::keyReleaseEvent(QKeyEvent* e) {
    // OnKeyUp fires on every release and its result is ignored. The Space check below reads
    // e->key() directly.
    FireKeyEvent(OnKeyUp, e);
    if (e->key() == Qt::Key_Space) {
        e->accept();
        // A Space release toggles only after a press seen on this control. A press made elsewhere,
        // or one cleared by focusOutEvent, does nothing.
        if (!e->isAutoRepeat() && fSpaceDown) {
            fSpaceDown = false;
            ToggleState();
        }
        return;
    }
    e->ignore();
}

void TzcFlatCustomCheckBox::focusOutEvent(QFocusEvent* e) {
    // Both flags are cleared before the base notifies OnExit. This stops a press or a Space
    // started before the focus left from toggling on its later release.
    fSpaceDown = false;
    fPressed = false;
    TzcFlatCustomBtn::focusOutEvent(e);
}

}  // namespace ctl
