// The window layout: display modes, zoom, format and expert switch on given screens; the mode
// steps of the keys and the video-panel click; the extra, log and licence panels.

#include "app/window_layout.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using app::BorderStyle;
using app::LayoutInput;
using app::LayoutResult;
using app::ModeState;
using app::PictureFormat;
using app::ResizeWhen;
using app::Zoom;

// Width and height a sizeable border adds: a 1071 x 731 client gives a 1087 x 770 window, the size
// the place-mending cases below subtract from the screen's 1920 x 1080.
const QSize Frame(16, 39);  // what a sizeable border adds to the client area

// A bordered window at design size at (100, 50) on a 1920 x 1080 screen, with the settings
// saying the same place.
LayoutInput normalWindow() {
    LayoutInput in;
    in.windowPos = QPoint(100, 50);
    // The design client size; the x1 4/3 layout comes out one pixel larger each way, 1071 x 731,
    // so even the plainest case resizes the window.
    in.clientSize = QSize(1070, 730);
    in.windowSize = in.clientSize + Frame;
    in.borderExtent = Frame;
    in.screen = QSize(1920, 1080);
    in.formLeftPos = 100;
    in.formTopPos = 50;
    // The settings panel's video frame; only the expert case uses it, where a 4/3 picture of 307 x
    // 230 is expected inside it.
    in.videoFrame = QRect(150, 300, 412, 235);
    return in;
}

// Which panels a case expects visible; the video panel is left out because every case requires it
// visible.
struct Shown {
    bool tuner, settings, decoding, instruments, exit;
};
// The bordered layouts (normal, x1, adapt, mode 3) show all panels but the settings panel.
constexpr Shown Windowed{true, false, true, true, true};

struct LayoutCase {
    const char* name;
    std::function<void(LayoutInput&)> setup;
    QRect video;
    QSize client;
    QPoint window;
    BorderStyle border;
    Shown shown;
    // Expected left edge of the decoding panel, which in the windowed cases is the video's right
    // edge, e.g. 170 + 720 = 890 for x1 4/3.
    int decodingLeft;
    // Expected top-left of the instrument row; the exit panel is checked to share its top.
    QPoint instruments;
    int exitLeft;
};

// Every case starts from normalWindow, applies its setup and checks one computeLayout result. The
// numbers tie together: the video is centred in the 566 pixels above the row (x1 4/3: (566 - 540)
// / 2 = 13), the 890-wide row is centred under the video's right edge ((1130 - 890) / 2 = 120 for
// 16/9), and the exit panel follows the row (120 + 890 = 1010).
TEST(WindowLayout, ModesZoomsAndFormats) {
    const LayoutCase cases[] = {
        {"x1 4/3 with no video known: 720 x 540 at scale 1",
         [](LayoutInput& in) { in.format = PictureFormat::Ratio4x3; },
         QRect(170, 13, 720, 540), QSize(1071, 731), QPoint(100, 50), BorderStyle::Unchanged, Windowed, 890,
         QPoint(0, 566), 890},
        {"x1 16/9: 960 x 540, the row centred under panels wider than it",
         [](LayoutInput& in) { in.format = PictureFormat::Ratio16x9; },
         QRect(170, 13, 960, 540), QSize(1311, 731), QPoint(100, 50), BorderStyle::Unchanged, Windowed, 1130,
         QPoint(120, 566), 1010},
        {"x1 auto 1920 x 1080 on a 1280-pixel screen: scaled to 1920 / 913",
         [](LayoutInput& in) {
             in.widthText = "1920";
             in.heightText = "1080";
             // A 1280-wide screen leaves 1280 - 16 = 1264 for the client, so 1920 x 1080 shrinks
             // to 913 wide, 1080 * 913 / 1920 = 513.6 rounded to 514 high, and sits (566 - 514) /
             // 2 = 26 from the top.
             in.screen = QSize(1280, 1024);
         },
         QRect(170, 26, 913, 514), QSize(1264, 731), QPoint(100, 50), BorderStyle::Unchanged, Windowed, 1083,
         QPoint(96, 566), 986},
        {"adapt: the video as wide as the instrument row leaves it",
         [](LayoutInput& in) {
             in.displayMode = 4;
             in.zoom = Zoom::Adapt;
             in.format = PictureFormat::Ratio4x3;
         },
         QRect(173, 16, 712, 534), QSize(1071, 731), QPoint(100, 50), BorderStyle::Unchanged, Windowed, 890,
         QPoint(0, 566), 890},
        {"mode 1 on 1920 x 1080: video only, 1440 x 1080 centred at 240",
         [](LayoutInput& in) {
             in.displayMode = 1;
             in.zoom = Zoom::Maxi;
             in.format = PictureFormat::Ratio4x3;
         },
         QRect(240, 0, 1440, 1080), QSize(1920, 1080), QPoint(0, 0), BorderStyle::None,
         Shown{false, false, false, false, false}, 1680, QPoint(360, 916), 1250},
        {"mode 2: the instrument row at the screen's bottom, under the video's middle",
         [](LayoutInput& in) {
             in.displayMode = 2;
             // In mode 2 the row is centred on the screen, (1920 - 890) / 2 = 515, and lies at the
             // bottom, 1080 - 164 = 916.
             in.zoom = Zoom::Maxi;
             in.format = PictureFormat::Ratio4x3;
         },
         QRect(240, 0, 1440, 1080), QSize(1920, 1080), QPoint(0, 0), BorderStyle::None,
         Shown{false, false, false, true, false}, 1680, QPoint(515, 916), 1405},
        {"mode 2 keeps the window's left on a second screen",
         [](LayoutInput& in) {
             in.displayMode = 2;
             in.zoom = Zoom::Maxi;
             in.format = PictureFormat::Ratio4x3;
             in.dualScreenOn = true;
             in.windowPos = QPoint(1930, 40);
             // Only x is kept on the second screen; y still becomes 0.
             in.screens = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1920, 1080)};
         },
         QRect(240, 0, 1440, 1080), QSize(1920, 1080), QPoint(1930, 0), BorderStyle::None,
         Shown{false, false, false, true, false}, 1680, QPoint(515, 916), 1405},
        {"mode 3 from a borderless window: the border's size counts at once",
         [](LayoutInput& in) {
             in.displayMode = 3;
             in.zoom = Zoom::Maxi;
             in.format = PictureFormat::Ratio4x3;
             // Client and window are equal here, so no border is measured; the expected 1041 =
             // 1080 - 39 shows Frame's height counted anyway, and the video 877 = 1041 - 164 high,
             // 877 * 4 / 3 = 1169 wide, leaves the decoding panel at 170 + 1169 = 1339.
             in.windowSize = in.clientSize = QSize(1920, 1080);
         },
         QRect(170, 0, 1169, 877), QSize(1520, 1041), QPoint(0, 0), BorderStyle::Sizeable, Windowed, 1339,
         QPoint(224, 877), 1114},
        {"expert: the settings panel in the middle, the video in its frame",
         [](LayoutInput& in) {
             in.expert = true;
             in.displayMode = 1;
             in.zoom = Zoom::Maxi;
             in.format = PictureFormat::Ratio4x3;
             in.formLeftPos = 30;
             // In expert the window goes to the settings' place (30, 20), though the mode is 1.
             in.formTopPos = 20;
         },
         QRect(372, 301, 307, 230), QSize(1071, 731), QPoint(30, 20), BorderStyle::Unchanged,
         Shown{true, true, true, true, true}, 890, QPoint(0, 566), 890},
        {"a client area larger than the screen is capped to what fits",
         [](LayoutInput& in) {
             in.format = PictureFormat::Ratio16x9;
             // 16/9 asks for 1311 x 731 but a 1280 x 720 screen caps the client at 1264 x 681,
             // i.e. the screen minus Frame.
             in.screen = QSize(1280, 720);
         },
         QRect(170, 26, 913, 514), QSize(1264, 681), QPoint(100, 50), BorderStyle::Unchanged, Windowed, 1083,
         QPoint(96, 566), 986},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutInput in = normalWindow();
        c.setup(in);
        const LayoutResult r = app::computeLayout(in);
        EXPECT_EQ(r.panels.video.rect, c.video);
        EXPECT_EQ(r.clientSize, c.client);
        EXPECT_EQ(r.windowPos, c.window);
        EXPECT_EQ(r.border, c.border);
        EXPECT_EQ(r.panels.tuner.visible, c.shown.tuner);
        EXPECT_EQ(r.panels.settings.visible, c.shown.settings);
        EXPECT_EQ(r.panels.decoding.visible, c.shown.decoding);
        EXPECT_EQ(r.panels.instruments.visible, c.shown.instruments);
        EXPECT_EQ(r.panels.exit.visible, c.shown.exit);
        EXPECT_EQ(r.panels.decoding.rect.left(), c.decodingLeft);
        EXPECT_EQ(r.panels.instruments.rect.topLeft(), c.instruments);
        EXPECT_EQ(r.panels.exit.rect.left(), c.exitLeft);
        EXPECT_EQ(r.panels.exit.rect.top(), r.panels.instruments.rect.top());
        EXPECT_TRUE(r.panels.video.visible);
        EXPECT_EQ(r.lastClientWidth, c.client.width());
        // The result records the client size it produced, which following() feeds into the next
        // layout.
        EXPECT_EQ(r.lastClientHeight, c.client.height());
    }
}

// Explicit formats ignore the decoded texts; Auto takes them, and a text that is zero or not a
// number falls back per side to 720 or 540.
TEST(WindowLayout, PictureSizeFromFormatAndDecodedSize) {
    struct Case {
        PictureFormat format;
        const char* width;
        const char* height;
        QSize size;
    } cases[] = {
        {PictureFormat::Ratio4x3, "1920", "1080", QSize(720, 540)},
        {PictureFormat::Ratio16x9, "", "", QSize(960, 540)},
        {PictureFormat::Auto, "1920", "1080", QSize(1920, 1080)},
        {PictureFormat::Square, "704", "576", QSize(704, 576)},
        {PictureFormat::Auto, "0", "", QSize(720, 540)},
        {PictureFormat::Auto, "wide", "576", QSize(720, 576)},
        {PictureFormat::Auto, "65536", "70000", QSize(720, 4464)},  // kept to 16 bits
    };
    // The last case: 65536 wraps to 0 in 16 bits and falls back to 720, while 70000 - 65536 = 4464
    // is kept.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        EXPECT_EQ(app::pictureSize(c.format, c.width, c.height), c.size);
    }
}

// The cases pin the bands of width * 100 / height, rounded half to even: 120 to 150 give 4/3, 170
// and 178 give 16/9, while 100, 118 and 169 give Square; a zero height gives no format.
TEST(WindowLayout, FormatOfTheDecodedPicture) {
    struct Case {
        int width, height;
        std::optional<PictureFormat> format;
    } cases[] = {
        {720, 576, PictureFormat::Ratio4x3},    // 125
        {720, 480, PictureFormat::Ratio4x3},    // 150
        {1440, 1080, PictureFormat::Ratio4x3},  // 133
        {1195, 1000, PictureFormat::Ratio4x3},  // 119.5 rounds to 120 (ties to even)
        {1185, 1000, PictureFormat::Square},    // 118.5 rounds to 118
        {1505, 1000, PictureFormat::Ratio4x3},  // 150.5 rounds to 150
        {1695, 1000, PictureFormat::Ratio16x9}, // 169.5 rounds to 170
        {1920, 1080, PictureFormat::Ratio16x9}, // 178
        {1700, 1000, PictureFormat::Ratio16x9}, // 170
        {1690, 1000, PictureFormat::Square},    // 169
        {1000, 1000, PictureFormat::Square},
        {1280, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        EXPECT_EQ(app::detectedFormat(c.width, c.height), c.format);
    }
}

TEST(WindowLayout, FormatTexts) {
    LayoutInput in = normalWindow();
    in.format = PictureFormat::Ratio16x9;
    LayoutResult r = app::computeLayout(in);
    EXPECT_EQ(r.formatText, "16/9");
    // pictureFormatText and pictureFormatIndex are optional; an explicit format fills both.
    EXPECT_EQ(r.pictureFormatText, "16/9");
    EXPECT_EQ(r.pictureFormatIndex, 1);

    in.format = PictureFormat::Auto;
    r = app::computeLayout(in);
    EXPECT_EQ(r.formatText, "?");
    // For Auto only formatText is set, to "?", and formatChoiceLaysOut reports that picking Auto
    // needs no new layout, unlike Square.
    EXPECT_FALSE(r.pictureFormatText);
    EXPECT_FALSE(r.pictureFormatIndex);
    EXPECT_FALSE(app::formatChoiceLaysOut(PictureFormat::Auto));
    EXPECT_TRUE(app::formatChoiceLaysOut(PictureFormat::Square));
}

// Each layout starts from the previous one's panels and client size, as on the window.
LayoutInput following(const LayoutInput& before, const LayoutResult& r) {
    LayoutInput in = before;
    // Carrying the panels over lets computeLayout compare new places with the old ones, which the
    // resize-order and decoding-panel tests depend on.
    in.panels = r.panels;
    in.clientSize = r.clientSize;
    // A borderless result has window size equal to client size; otherwise Frame is added back, as
    // the window would report it.
    in.windowSize = r.clientSize + (r.border == BorderStyle::None ? QSize(0, 0) : Frame);
    in.windowPos = r.windowPos;
    in.lastClientWidth = r.lastClientWidth;
    in.lastClientHeight = r.lastClientHeight;
    return in;
}

// From 1070 x 730 to 1311 x 731 both sides grow, so both resize before the panels move; the same
// input again needs no resize; 4/3 then shrinks the width 1311 to 1071 after the panels move, and
// the height 731 stays.
TEST(WindowLayout, ResizeOrderFollowsGrowingAndShrinking) {
    LayoutInput in = normalWindow();
    in.format = PictureFormat::Ratio16x9;
    const LayoutResult wide = app::computeLayout(in);
    EXPECT_EQ(wide.widthWhen, ResizeWhen::BeforePanels);
    EXPECT_EQ(wide.heightWhen, ResizeWhen::BeforePanels);

    in = following(in, wide);
    const LayoutResult again = app::computeLayout(in);
    EXPECT_EQ(again.widthWhen, ResizeWhen::NotNeeded);
    EXPECT_EQ(again.heightWhen, ResizeWhen::NotNeeded);

    in.format = PictureFormat::Ratio4x3;
    const LayoutResult narrow = app::computeLayout(in);
    EXPECT_EQ(narrow.widthWhen, ResizeWhen::AfterPanels);
    EXPECT_EQ(narrow.heightWhen, ResizeWhen::NotNeeded);
}

// The decoding panel returns to 890 and the client to 1071 x 731, the same as a fresh x1 4/3
// layout.
TEST(WindowLayout, NarrowerPictureAfterAWideOneBringsTheDecodingPanelBack) {
    // After 16/9 the exit panel stands at 1010; the 4/3 layout puts the decoding panel over the
    // exit panel's new place, not its old one.
    LayoutInput in = normalWindow();
    in.format = PictureFormat::Ratio16x9;
    in = following(in, app::computeLayout(in));
    in.format = PictureFormat::Ratio4x3;
    const LayoutResult r = app::computeLayout(in);
    EXPECT_EQ(r.panels.decoding.rect.left(), 890);
    EXPECT_EQ(r.panels.exit.rect.left(), 890);
    EXPECT_EQ(r.clientSize, QSize(1071, 731));
}

TEST(WindowLayout, X1AfterFullScreenKeepsTheBorderlessWindow) {
    LayoutInput in = normalWindow();
    in.displayMode = 1;
    in.zoom = Zoom::Maxi;
    const LayoutResult full = app::computeLayout(in);
    ASSERT_EQ(full.border, BorderStyle::None);

    // Choosing X1 from full-screen mode 1 drops to mode 0.
    const app::ModeStep step = app::zoomChosen({1, Zoom::Maxi, false}, Zoom::X1);
    EXPECT_EQ(step.state, (ModeState{0, Zoom::X1, false}));
    in = following(in, full);
    in.displayMode = step.state.displayMode;
    in.zoom = step.state.zoom;
    const LayoutResult back = app::computeLayout(in);
    EXPECT_EQ(back.border, BorderStyle::Unchanged);
    EXPECT_TRUE(back.panels.tuner.visible);
    EXPECT_TRUE(back.panels.instruments.visible);
    // The place comes from the settings (100, 50), not from the full-screen (0, 0) that
    // following() carried over.
    EXPECT_EQ(back.windowPos, QPoint(100, 50));
}

TEST(WindowLayout, TurningExpertOffInFullScreenHidesTheSettingsPanel) {
    LayoutInput in = normalWindow();
    in.expert = true;
    in.displayMode = 1;
    in.zoom = Zoom::Maxi;
    in = following(in, app::computeLayout(in));
    ASSERT_TRUE(in.panels.settings.visible);
    in.expert = false;
    const LayoutResult r = app::computeLayout(in);
    EXPECT_FALSE(r.panels.settings.visible);
    // Hiding the settings panel this way does not ask for a redraw of the trace.
    EXPECT_FALSE(r.redrawTrace);
}

TEST(WindowLayout, WindowPlaceFromTheSettingsIsMended) {
    struct Case {
        const char* name;
        QPoint form;
        std::vector<QRect> screens;
        QPoint window;
    } cases[] = {
        {"on the screen", QPoint(100, 50), {}, QPoint(100, 50)},
        {"negative left is set to 0", QPoint(-300, 50), {}, QPoint(0, 50)},
        {"above the screen", QPoint(100, -50), {}, QPoint(100, 0)},
        {"beyond the right and bottom", QPoint(5000, 3000), {}, QPoint(1920 - 1087, 1080 - 770)},
        {"on a second screen", QPoint(2000, 100), {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)},
         QPoint(2000, 100)},
        {"below a second screen that is gone", QPoint(2000, 1500), {QRect(0, 0, 1920, 1080)},
         QPoint(1920 - 1087, 1080 - 770)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LayoutInput in = normalWindow();
        in.format = PictureFormat::Ratio4x3;
        in.formLeftPos = c.form.x();
        in.formTopPos = c.form.y();
        in.screens = c.screens;
        // 1087 x 770 is the 4/3 window with its border, so a place off the right or bottom is
        // pulled back until the window's far corner meets the screen's; a place on a listed second
        // screen stays.
        EXPECT_EQ(app::computeLayout(in).windowPos, c.window);
    }
}

TEST(WindowLayout, BringOntoScreen) {
    // A 1280 x 1024 screen left of the 1920 x 1080 main screen, so negative x is on screen.
    const std::vector<QRect> screens{QRect(-1280, 0, 1280, 1024), QRect(0, 0, 1920, 1080)};
    struct Case {
        const char* name;
        QRect frame;
        QPoint place;
    } cases[] = {
        {"whole on a screen", QRect(10, 10, 800, 600), QPoint(10, 10)},
        {"on the screen at the left", QRect(-1000, 100, 800, 600), QPoint(-1000, 100)},
        {"across two screens", QRect(-400, 100, 800, 600), QPoint(-400, 100)},
        {"most of it off the right, the title still reachable", QRect(1800, 100, 800, 600), QPoint(1800, 100)},
        {"only a sliver of the title on screen", QRect(1900, 100, 800, 600), QPoint(1120, 100)},
        {"far to the left", QRect(-5000, 200, 800, 600), QPoint(-1280, 200)},
        {"title above every screen", QRect(300, -30, 800, 600), QPoint(300, 0)},
        {"far below", QRect(300, 4000, 800, 600), QPoint(300, 480)},
        {"larger than the screen keeps its top left on it", QRect(3000, 100, 2500, 1200), QPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the cases: a frame is moved only when too little of it shows; a sliver at 1900 goes
        // to 1920 - 800 = 1120, far below goes to 1080 - 600 = 480, far left to the left screen's
        // -1280, and a frame larger than the screen to (0, 0).
        EXPECT_EQ(app::bringOntoScreen(c.frame, screens), c.place);
    }
    // With no screens listed, the frame keeps its place.
    EXPECT_EQ(app::bringOntoScreen(QRect(5000, 5000, 10, 10), {}), QPoint(5000, 5000));
}

// The mode cycle is driven through videoPanelClicked: 0, 1, 2, 3, then 4 with Adapt, then expert
// on, then back to 0 with X1.
TEST(WindowModes, EscFromTheNormalWindow) {
    const ModeState after[] = {
        {1, Zoom::Maxi, false}, {2, Zoom::Maxi, false}, {3, Zoom::Maxi, false},
        {4, Zoom::Adapt, false}, {4, Zoom::Adapt, true},  // the fifth press: expert
        {0, Zoom::X1, false},                              // the sixth: back to the normal window
    };
    ModeState state{0, Zoom::X1, false};
    int press = 0;
    for (const ModeState& expected : after) {
        SCOPED_TRACE("press " + std::to_string(++press));
        const app::ModeStep step = app::videoPanelClicked(state);
        EXPECT_EQ(step.state, expected);
        EXPECT_TRUE(step.layout);
        // Only the step that turns expert on asks for a trace redraw; every step asks for a
        // layout.
        EXPECT_EQ(step.redrawTrace, press == 5);
        state = step.state;
    }
}

TEST(WindowModes, ZoomAndExpertChoices) {
    struct Case {
        ModeState from;
        Zoom zoom;
        uint8_t mode;
    } cases[] = {
        {{0, Zoom::X1, false}, Zoom::Adapt, 4}, {{2, Zoom::Maxi, false}, Zoom::Adapt, 4},
        {{4, Zoom::Adapt, false}, Zoom::X1, 0}, {{2, Zoom::Maxi, false}, Zoom::X1, 0},
        {{0, Zoom::X1, false}, Zoom::Maxi, 3},  {{4, Zoom::Adapt, false}, Zoom::Maxi, 3},
        {{1, Zoom::Maxi, false}, Zoom::Maxi, 1}, {{2, Zoom::X1, false}, Zoom::Maxi, 2},
    };
    // Adapt always gives mode 4 and X1 mode 0; Maxi gives mode 3 from mode 0 or 4 and keeps mode 1
    // or 2. Expert ends false in every case.
    for (const Case& c : cases) {
        const app::ModeStep step = app::zoomChosen(c.from, c.zoom);
        EXPECT_EQ(step.state, (ModeState{c.mode, c.zoom, false}));
        EXPECT_TRUE(step.layout);
    }
    // Toggling expert on keeps mode and zoom and asks for a trace redraw.
    const app::ModeStep on = app::expertToggled({2, Zoom::Maxi, false});
    EXPECT_EQ(on.state, (ModeState{2, Zoom::Maxi, true}));
    EXPECT_TRUE(on.redrawTrace);
    // A click in expert mode from any zoom returns to the normal window.
    EXPECT_EQ(app::videoPanelClicked(on.state).state, (ModeState{0, Zoom::X1, false}));
}

TEST(WindowPanels, CtrlAPlacesAndTogglesTheExtraPanel) {
    const QRect decoding(890, 0, 180, 566);
    const QRect instruments(0, 566, 890, 164);
    const app::PanelPlace hidden{QRect(5, 5, 300, 200), false};
    // Shown, the panel's right edge meets the decoding panel's, 770 + 300 = 890 + 180, and its top
    // is 566 - 200 - 1 = 365 above the row; its size is kept.
    const app::PanelPlace shown = app::extraPanelToggled(hidden, decoding, instruments);
    EXPECT_EQ(shown.rect, QRect(770, 365, 300, 200));
    EXPECT_TRUE(shown.visible);
    EXPECT_FALSE(app::extraPanelToggled(shown, decoding, instruments).visible);
    // The band panel is toggled by its visibility alone; an empty rect is enough.
    EXPECT_TRUE(app::oscarPanelToggled({QRect(), false}).visible);
}

TEST(WindowPanels, InfoAndLicence) {
    const QRect decoding(890, 0, 180, 566);
    const QRect instruments(0, 566, 890, 164);
    app::LogPanels panels{{QRect(0, 0, 400, 300), false}, {QRect(0, 0, 500, 700), false}};

    const app::InfoStep shown = app::infoChecked(panels, true, false, decoding);
    // The log's right edge, 489 + 400 = 889, lies one pixel left of the decoding panel at 890.
    EXPECT_EQ(shown.panels.memo, (app::PanelPlace{QRect(489, 71, 400, 300), true}));
    EXPECT_FALSE(shown.redrawTrace);

    // "License": right edges together, raised to end with the instrument row.
    const app::LogPanels licence = app::licenseClicked(shown.panels, true, instruments);
    // Right edge 389 + 500 = 889 like the log's; the top 30 makes the bottom 30 + 700 = 730, the
    // row's 566 + 164.
    EXPECT_EQ(licence.license, (app::PanelPlace{QRect(389, 30, 500, 700), true}));
    EXPECT_FALSE(licence.memo.visible);
    // "Close": the log comes back while "info" is checked, not otherwise.
    EXPECT_TRUE(app::licenseClicked(licence, true, instruments).memo.visible);
    EXPECT_FALSE(app::licenseClicked(licence, false, instruments).memo.visible);
    EXPECT_FALSE(app::licenseClicked(licence, true, instruments).license.visible);

    // A licence wider than the log's right edge stays at the window's left.
    app::LogPanels wide = shown.panels;
    wide.license.rect.setWidth(1000);
    // A 1000-wide licence cannot reach back to 889 from a non-negative left, so left is 0.
    EXPECT_EQ(app::licenseClicked(wide, true, instruments).license.rect.left(), 0);

    const app::InfoStep off = app::infoChecked(licence, false, false, decoding);
    EXPECT_FALSE(off.panels.memo.visible);
    EXPECT_FALSE(off.panels.license.visible);
    // Unchecking info outside expert hides both panels, resets the trace pass count and redraws;
    // in expert it does neither of the last two.
    EXPECT_TRUE(off.resetTracePassCount);
    EXPECT_TRUE(off.redrawTrace);
    const app::InfoStep offExpert = app::infoChecked(licence, false, true, decoding);
    EXPECT_FALSE(offExpert.resetTracePassCount);
    EXPECT_FALSE(offExpert.redrawTrace);
}

}  // namespace
