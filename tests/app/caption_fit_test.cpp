// The caption check itself: a caption that the control would clip is found, in the room the
// control draws it in and in the font it may be drawn in (bold for a button with the bold
// default look); and the size it gives a control lets every caption fit.

#include "app/caption_fit.h"
#include "app/control_widgets.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/rocker_switch.h"

#include <QCheckBox>
#include <QLabel>
#include <QRadioButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

// A fixed family at 11 pixels, so the widths that advance() computes match the font the parent
// window hands its controls in each case.
QFont windowFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(11);
    return font;
}

// The look defaults to dlBold, so a button's caption is measured in bold unless a case passes
// ctl::dlNone.
ctl::TzGradBtn* button(QWidget* parent, const char* caption, ctl::TzcDefLook look = ctl::dlBold) {
    auto* b = new ctl::TzGradBtn(parent);
    b->SetCaption(QString::fromUtf8(caption));
    b->SetDefaultLook(look);
    return b;
}

// The caption is laid over several lines, but one word wider than the room still cannot fit: "Copy
// Freq found" fails at 36 pixels wide and fits at 60.
QWidget* wrappedButton(QWidget* parent, const char* caption) {
    auto* b = button(parent, caption);
    b->SetMultipleLines(true);
    b->SetWordWrap(true);
    return b;
}

QWidget* flatCheckBox(QWidget* parent, const char* caption) {
    auto* c = new ctl::TzcCheckBox(parent);
    c->SetCaption(QString::fromUtf8(caption));
    return c;
}

QWidget* rocker(QWidget* parent, const char* caption) {
    auto* r = new ctl::TzcLightOnOff(parent);
    r->SetGlyphAlign(ctl::zcgp_Left);
    r->SetCaption(QString::fromUtf8(caption));
    return r;
}

// This also returns true for a control with no caption spaces, which is why the loop first asserts
// the list is not empty.
bool allFit(const QWidget& w) {
    for (const app::CaptionSpace& s : app::captionSpaces(w))
        if (!s.fits())
            return false;
    return true;
}

// The width of a text in the window's font, regular or bold.
int advance(const char* text, bool bold) {
    QFont font = windowFont();
    font.setBold(bold);
    return QFontMetrics(font).horizontalAdvance(QString::fromUtf8(text));
}

TEST(CaptionFit, ClippedCaptionsAreFoundAndTheGivenSizeHoldsThem) {
    // A button's caption lies 5 pixels inside each edge.
    const int regularOnly = advance("Reset NIM", false) + 10;
    // The two bold and regular cases rest on this. regularOnly is the regular width plus 5 pixels
    // on each side, so it must be narrower than the bold width plus 10; otherwise the bold case
    // would fit and its expected false would not hold.
    ASSERT_LT(regularOnly, advance("Reset NIM", true) + 10);
    struct Case {
        const char* name;
        std::function<QWidget*(QWidget*)> make;
        QSize size;
        bool fits;
    } cases[] = {
        {"button", [](QWidget* p) { return button(p, "Reset NIM"); }, {90, 23}, true},
        {"button 17 pixels high", [](QWidget* p) { return button(p, "Reset NIM"); }, {90, 17}, false},
        {"program button too narrow", [](QWidget* p) { return button(p, "Hidden One"); }, {56, 23}, false},
        {"room for the regular caption, bold look",
         [](QWidget* p) { return button(p, "Reset NIM", ctl::dlBold); }, {regularOnly, 23}, false},
        {"room for the regular caption, no bold look",
         [](QWidget* p) { return button(p, "Reset NIM", ctl::dlNone); }, {regularOnly, 23}, true},
        {"caption on several lines, a word too wide", [](QWidget* p) { return wrappedButton(p, "Copy Freq found"); },
         {36, 64}, false},
        {"caption on several lines", [](QWidget* p) { return wrappedButton(p, "Copy Freq found"); }, {60, 64}, true},
        {"label", [](QWidget* p) { return new QLabel("Cold start at SR_init", p); }, {72, 15}, false},
        {"label wide enough", [](QWidget* p) { return new QLabel("Cold start at SR_init", p); }, {150, 15}, true},
        {"check box: the box takes its share", [](QWidget* p) { return new QCheckBox("keep it", p); },
         {advance("keep it", false) + 2, 17}, false},
        {"check box", [](QWidget* p) { return new QCheckBox("keep it", p); }, {90, 17}, true},
        {"radio item", [](QWidget* p) { return new QRadioButton("Cold start SRinit CFRinit", p); }, {120, 15}, false},
        {"radio item wide enough", [](QWidget* p) { return new QRadioButton("Cold start SRinit CFRinit", p); },
         {220, 15}, true},
        {"group title", [](QWidget* p) { return new app::RadioGroup("Search Algorithm", {"Stop"}, p); }, {60, 40},
         false},
        {"group title wide enough", [](QWidget* p) { return new app::RadioGroup("Search Algorithm", {"Stop"}, p); },
         {160, 40}, true},
        {"flat check box", [](QWidget* p) { return flatCheckBox(p, "Info"); }, {30, 17}, false},
        {"flat check box wide enough", [](QWidget* p) { return flatCheckBox(p, "Info"); }, {70, 17}, true},
        {"rocker switch", [](QWidget* p) { return rocker(p, "XMLdata"); }, {50, 43}, false},
        {"rocker switch wide enough", [](QWidget* p) { return rocker(p, "XMLdata"); }, {120, 43}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget parent;
        // The control inherits this font from its parent, so its captions are measured in the same
        // font that advance() used.
        parent.setFont(windowFont());
        QWidget* control = c.make(&parent);
        control->resize(c.size);
        // Without at least one caption space, allFit would be true whatever the size.
        ASSERT_FALSE(app::captionSpaces(*control).empty());
        EXPECT_EQ(allFit(*control), c.fits);
        // Grown as the panels grow their controls: every caption fits, and a size that already
        // holds them stays.
        const QSize grown = app::sizeForCaptions(*control, c.size);
        // sizeForCaptions only computes a size and leaves the control's own size untouched.
        EXPECT_EQ(control->size(), c.size);
        if (c.fits) {
            // Where the given size already holds every caption, the grown size must be that same
            // size.
            EXPECT_EQ(grown, c.size);
        }
        // The grown size is then applied, and every caption must fit at it.
        control->resize(grown);
        EXPECT_TRUE(allFit(*control)) << grown.width() << " x " << grown.height();
    }
}

// A label without text, a button with an empty caption and a plain widget all give no caption
// spaces.
TEST(CaptionFit, NothingToMeasureWithoutACaption) {
    QWidget parent;
    EXPECT_TRUE(app::captionSpaces(*new QLabel(&parent)).empty());
    EXPECT_TRUE(app::captionSpaces(*button(&parent, "")).empty());
    EXPECT_TRUE(app::captionSpaces(parent).empty());
}

}  // namespace
