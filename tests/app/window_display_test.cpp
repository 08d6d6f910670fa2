// The window laid out on the test desktop (a 1920 x 1080 primary screen and a 1280 x 1024 one to
// its right), read back through the window dump: display modes, zoom, format and expert switch
// from their controls, Esc and the keys; the window brought back onto a screen; captions in both
// languages; the title by board; colours, image LEDs and program buttons.

#include "app/captions.h"
#include "app/control_widgets.h"
#include "app/interface_colours.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/receiver_glue.h"
#include "app/ui_dump.h"
#include "app/window_display.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "emulator/box_factory.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "stream/video_panel.h"
#include "support/recording_notifier.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QGuiApplication>
#include <QJsonArray>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Lays out the main window on a fixed two-screen test desktop and checks the result through the
// window's JSON dump. rectOf turns a dump geometry object into a QRect. Dump takes one snapshot
// when it is built, so each test builds a new one after every change it makes. press delivers key
// events synchronously, so their effect can be checked on the next line. ShownWindow shows the
// window at a saved place of (100, 50) and lays it out, so most tests start from the normal "x1"
// window. The last test runs the real program as a separate process and polls the dump file it
// writes.
QRect rectOf(const QJsonObject& o) {
    return QRect(o["x"].toInt(), o["y"].toInt(), o["width"].toInt(), o["height"].toInt());
}

// A snapshot of the dump taken at construction. It does not follow later changes to the window,
// which is why tests reassign it after acting.
struct Dump {
    QJsonObject doc;
    explicit Dump(const TfrmMain& window) : doc(app::buildUiDump(window, window.dumpState()).object()) {}
    // A missing control yields an empty object, so the getters return false, 0 or an empty string
    // instead of failing. The test's expectations then report the difference.
    QJsonObject control(const char* name) const { return doc["controls"].toObject()[name].toObject(); }
    QRect geometry(const char* name) const { return rectOf(control(name)["geometry"].toObject()); }
    bool visible(const char* name) const { return control(name)["visible"].toBool(); }
    QJsonObject window() const { return doc["window"].toObject(); }
    // Prefers the "caption" entry; controls without one, such as labels and edits, are read
    // through "text".
    QString caption(const char* name) const {
        const QJsonObject c = control(name);
        return c.contains("caption") ? c["caption"].toString() : c["text"].toString();
    }
    QString colour(const char* name, const char* role) const {
        return control(name)["colours"].toObject()[role].toString();
    }
};

// sendEvent runs the handling before it returns, so nothing has to be processed afterwards.
void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

// The window shown at (100, 50), where the settings say it goes.
struct ShownWindow {
    TfrmMain window;
    // The saved place is set before show and SetAffichage, so the first layout puts the window
    // there.
    ShownWindow() {
        window.displayState.FormLeftPos = 100;
        window.displayState.FormTopPos = 50;
        window.show();
        window.SetAffichage();
    }
};

// Every size and position in the other tests depends on this desktop. The screen count is asserted
// first, since the later checks would be meaningless on another setup.
TEST(WindowDisplay, TheTestDesktop) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1920, 1080));
}

// Which of the five main panels a layout shows.
struct Shown {
    bool tuner, settings, decoding, instruments, exit;
};
// The normal window: every panel but the settings panel.
constexpr Shown Windowed{true, false, true, true, true};

// Each case chooses a format or display mode through its control and checks the layout. The
// decoding panel starts right after the video: 170 + 720 = 890, and 170 + 960 = 1130. The
// instrument row is centred under it: for 16/9, (1311 - 1071) / 2 = 120. For the "maxi" case,
// (1567 - 1071) / 2 = 248.
TEST(WindowDisplay, LayoutsFromTheirControls) {
    struct Case {
        const char* name;
        std::function<void(TfrmMain&)> choose;
        QRect video;
        QSize client;
        QPoint window;
        Shown shown;
        int decodingLeft;
        QPoint instruments;
    } cases[] = {
        {"x1 + 4/3", [](TfrmMain& w) { w.PanelDecodage->RgFormat()->setItemIndex(0); },
         QRect(170, 13, 720, 540), QSize(1071, 731), QPoint(100, 50), Windowed, 890, QPoint(0, 566)},
        {"x1 + 16/9", [](TfrmMain& w) { w.PanelDecodage->RgFormat()->setItemIndex(1); },
         QRect(170, 13, 960, 540), QSize(1311, 731), QPoint(100, 50), Windowed, 1130, QPoint(120, 566)},
        {"x1 + auto with a 1920 x 1080 picture: as wide as the screen lets it",
         [](TfrmMain& w) {
             // The picture size is put into the labels before the format is picked, so the layout
             // that follows sizes the video from it.
             w.PanelDecodage->control<QLabel>("largeurTxt")->setText("1920");
             w.PanelDecodage->control<QLabel>("hauteurTxt")->setText("1080");
             w.PanelDecodage->RgFormat()->setItemIndex(2);  // "1/1" lays out at once
         },
         QRect(170, 0, 1553, 874), QSize(1904, 1039), QPoint(100, 50), Windowed, 1723, QPoint(416, 874)},
        {"adapt", [](TfrmMain& w) {
             w.PanelDecodage->RgFormat()->setItemIndex(0);
             w.PanelDecodage->RgAffichage()->setItemIndex(0);
         },
         QRect(173, 16, 712, 534), QSize(1071, 731), QPoint(100, 50), Windowed, 890, QPoint(0, 566)},
        // The offscreen window's border is 2 pixels each side: 4 of the screen's width and height.
        {"maxi: mode 3, the panels around the largest video", [](TfrmMain& w) {
             w.PanelDecodage->RgFormat()->setItemIndex(0);
             w.PanelDecodage->RgAffichage()->setItemIndex(2);
         },
         QRect(170, 0, 1216, 912), QSize(1567, 1076), QPoint(0, 0), Windowed, 1386, QPoint(248, 912)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per case, so no layout carries over from the previous case.
        ShownWindow shown;
        TfrmMain& w = shown.window;
        c.choose(w);
        const Dump dump(w);
        EXPECT_EQ(dump.geometry("pnlVideo"), c.video);
        EXPECT_EQ(w.size(), c.client);
        EXPECT_EQ(w.pos(), c.window);
        EXPECT_EQ(dump.visible("PanelCommandesTuner"), c.shown.tuner);
        EXPECT_EQ(dump.visible("PanelReglages"), c.shown.settings);
        EXPECT_EQ(dump.visible("PanelDecodage"), c.shown.decoding);
        EXPECT_EQ(dump.visible("PanelInstruments"), c.shown.instruments);
        EXPECT_EQ(dump.visible("PanelQuit"), c.shown.exit);
        EXPECT_EQ(dump.geometry("PanelDecodage").left(), c.decodingLeft);
        EXPECT_EQ(dump.geometry("PanelInstruments").topLeft(), c.instruments);
        EXPECT_EQ(dump.geometry("PanelQuit").topLeft(), c.instruments + QPoint(890, 0));
        // Every shown panel lies inside the window.
        for (const char* panel : {"PanelCommandesTuner", "PanelDecodage", "PanelInstruments", "PanelQuit", "pnlVideo"})
            if (dump.visible(panel)) {
                EXPECT_TRUE(QRect(QPoint(0, 0), w.size()).contains(dump.geometry(panel))) << panel;
            }
    }
}

// Picking 16/9 stores the format's text and index, a 960-pixel video width and the resulting
// 1311-pixel client width, matching the 16/9 layout case.
TEST(WindowDisplay, FormatTextAndState) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    w.PanelDecodage->RgFormat()->setItemIndex(1);
    EXPECT_EQ(Dump(w).caption("FormatTxt"), "16/9");
    EXPECT_EQ(w.displayState.PictureFormatText, "16/9");
    EXPECT_EQ(w.displayState.PictureFormatIndex, 1);
    EXPECT_EQ(w.displayState.VideoWidth, 960);
    EXPECT_EQ(w.displayState.LastClientWidth, 1311);
    // "auto" writes "?" and leaves the layout as it is.
    w.PanelDecodage->RgFormat()->setItemIndex(3);
    EXPECT_EQ(Dump(w).caption("FormatTxt"), "?");
    EXPECT_EQ(w.size(), QSize(1311, 731));
    EXPECT_EQ(w.displayState.PictureFormatText, "16/9");
}

// Each Esc moves one step: full screen (mode 1), full screen with instruments (2), maximised
// window (3), adapted (4), the expert window (still mode 4), and back to "x1" (0). In full screen
// the 1440-wide video is centred: (1920 - 1440) / 2 = 240. In mode 2 the 890-wide instrument row
// sits at x = (1920 - 890) / 2 = 515 and at y = 1080 - 164 = 916.
TEST(WindowDisplay, EscStepsThroughTheModes) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    w.PanelDecodage->RgFormat()->setItemIndex(0);
    // The window sees Esc before an edit that has the focus.
    auto* edit = w.findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    struct Step {
        int mode;
        const char* zoom;
        bool expert;
        QRect video;
        QSize client;
        bool frameless;
        Shown shown;
    } steps[] = {
        {1, "maxi", false, QRect(240, 0, 1440, 1080), QSize(1920, 1080), true, Shown{false, false, false, false, false}},
        {2, "maxi", false, QRect(240, 0, 1440, 1080), QSize(1920, 1080), true, Shown{false, false, false, true, false}},
        {3, "maxi", false, QRect(170, 0, 1216, 912), QSize(1567, 1076), false, Windowed},
        {4, "adapt", false, QRect(173, 16, 712, 534), QSize(1071, 731), false, Windowed},
        {4, "adapt", true, QRect(), QSize(1071, 731), false, Shown{true, true, true, true, true}},
        {0, "x1", false, QRect(170, 13, 720, 540), QSize(1071, 731), false, Windowed},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE("press " + std::to_string(++n));
        press(edit, Qt::Key_Escape);
        const Dump dump(w);
        EXPECT_EQ(dump.window()["display_mode"].toInt(), s.mode);
        EXPECT_EQ(dump.window()["zoom"].toString(), s.zoom);
        EXPECT_EQ(dump.window()["expert"].toBool(), s.expert);
        // The expert step leaves its video rectangle null, so its video place is not checked.
        if (!s.video.isNull()) {
            EXPECT_EQ(dump.geometry("pnlVideo"), s.video);
        }
        EXPECT_EQ(w.size(), s.client);
        EXPECT_EQ(w.windowFlags().testFlag(Qt::FramelessWindowHint), s.frameless);
        EXPECT_EQ(dump.visible("PanelCommandesTuner"), s.shown.tuner);
        EXPECT_EQ(dump.visible("PanelReglages"), s.shown.settings);
        EXPECT_EQ(dump.visible("PanelDecodage"), s.shown.decoding);
        EXPECT_EQ(dump.visible("PanelInstruments"), s.shown.instruments);
        EXPECT_EQ(dump.visible("PanelQuit"), s.shown.exit);
        if (s.mode == 2) {
            EXPECT_EQ(dump.geometry("PanelInstruments").topLeft(), QPoint(515, 916));
        }
        if (s.mode >= 1 && s.mode <= 3) {
            EXPECT_EQ(w.pos(), QPoint(0, 0));
        } else {
            EXPECT_EQ(w.pos(), QPoint(100, 50));
        }
    }
}

// In expert mode the settings panel takes the video's place, 720 by 566 at x 170, and the video
// shrinks into the screen frame. Clicking the video leaves expert mode and resets the zoom to
// "x1", restoring the normal layout.
TEST(WindowDisplay, ExpertSwitchAndVideoClick) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    w.PanelDecodage->RgFormat()->setItemIndex(0);
    w.display->ExpertOnOffClick();
    Dump dump(w);
    EXPECT_TRUE(dump.window()["expert"].toBool());
    EXPECT_TRUE(dump.visible("PanelReglages"));
    EXPECT_EQ(dump.geometry("PanelReglages"), QRect(170, 0, 720, 566));
    EXPECT_EQ(dump.geometry("PanelDecodage"), QRect(890, 0, 180, 566));
    EXPECT_EQ(dump.geometry("PanelInstruments"), QRect(0, 566, 890, 164));
    EXPECT_EQ(dump.geometry("PanelQuit"), QRect(890, 566, 180, 164));
    EXPECT_EQ(w.size(), QSize(1071, 731));
    // The video in the frame: 230 high, 307 wide, centred.
    const QRect frame = dump.geometry("CadreEcran");
    EXPECT_EQ(dump.geometry("pnlVideo"),
              QRect(170 + frame.left() + (frame.width() - 307) / 2, frame.top() + 1, 307, 230));

    // A click on the video panel in expert mode: the normal window with "x1".
    emit w.pnlVideo->clicked();
    dump = Dump(w);
    EXPECT_FALSE(dump.window()["expert"].toBool());
    EXPECT_FALSE(dump.visible("PanelReglages"));
    EXPECT_EQ(dump.window()["zoom"].toString(), "x1");
    EXPECT_EQ(dump.geometry("pnlVideo"), QRect(170, 13, 720, 540));
}

// Leaving full screen by picking the radio group's second item gives mode 0 at the saved place
// with the tuner panel shown, but the borderless flag set by Esc stays.
TEST(WindowDisplay, X1FromFullScreenKeepsTheBorderlessWindow) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    press(&w, Qt::Key_Escape);
    ASSERT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    w.PanelDecodage->RgAffichage()->setItemIndex(1);
    EXPECT_EQ(w.DisplayMode, 0);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(w.PanelCommandesTuner->isVisible());
    EXPECT_EQ(w.pos(), QPoint(100, 50));
}

// The window here is never shown. Picking a format lays it out, and the layout clamps the saved
// place onto the desktop. Below both screens, y becomes 1024 - 731 = 293 on the second screen.
// Right of both, x becomes 3200 - 1071 = 2129, where 3200 = 1920 + 1280 is the desktop's width.
TEST(WindowDisplay, WindowPlaceOffEveryScreenIsBroughtBack) {
    struct Case {
        const char* name;
        QPoint form;
        QPoint window;
    } cases[] = {
        {"on the primary screen", QPoint(100, 50), QPoint(100, 50)},
        {"on the second screen", QPoint(2100, 200), QPoint(2100, 200)},
        {"negative", QPoint(-500, -20), QPoint(0, 0)},
        {"below both screens", QPoint(2100, 3000), QPoint(2100, 1024 - 731)},
        {"right of both screens", QPoint(9000, 100), QPoint(3200 - 1071, 100)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmMain w;
        w.displayState.FormLeftPos = c.form.x();
        w.displayState.FormTopPos = c.form.y();
        w.PanelDecodage->RgFormat()->setItemIndex(0);
        EXPECT_EQ(w.pos(), c.window);
        // The dump's window geometry must agree with the window's own position.
        EXPECT_EQ(Dump(w).window()["geometry"].toObject()["x"].toInt(), c.window.x());
    }
}

// Ctrl+A toggles the extra panel even when sent to a focused edit. The panel's right edge lines up
// with the decoding panel's, and its bottom is two pixels above the instrument row. Ctrl+Q toggles
// the satellite panel the same way.
TEST(WindowDisplay, KeysShowTheExtraAndSatellitePanels) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    auto* edit = w.findChild<QLineEdit*>();
    press(edit, Qt::Key_A, Qt::ControlModifier);
    Dump dump(w);
    ASSERT_TRUE(dump.visible("ExtraPanel"));
    const QRect extra = dump.geometry("ExtraPanel");
    EXPECT_EQ(extra.right(), dump.geometry("PanelDecodage").right());
    EXPECT_EQ(extra.bottom(), dump.geometry("PanelInstruments").top() - 2);
    press(edit, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(Dump(w).visible("ExtraPanel"));

    press(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(Dump(w).visible("OscarPanel"));
    press(&w, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(Dump(w).visible("OscarPanel"));
    // "A" alone is the edit's.
    press(&w, Qt::Key_A);
    EXPECT_FALSE(Dump(w).visible("ExtraPanel"));
}

// Counts calls to the two display hooks in place of the window's own handling.
class TraceHooks : public app::DisplayHooks {
public:
    int redraws = 0, resets = 0;
    void redrawCarrierTrace() override { ++redraws; }
    void resetTracePassCount() override { ++resets; }
};

// Checking Info shows the log panel two pixels left of the decoding panel, at top 71. The licence
// button swaps the log for the licence panel, and closing it brings the log back. A reset happens
// only when Info is unchecked: with the window's own hooks that clears the pass counter from 7 to
// 0, and with the counting hooks one check and uncheck give one reset and one redraw.
TEST(WindowDisplay, InfoLicenceAndTheTrace) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    TraceHooks hooks;
    w.display->setHooks(&hooks);
    w.PanelDecodage->CheckInfo()->SetChecked(true);
    Dump dump(w);
    EXPECT_TRUE(dump.visible("PanelMemo1"));
    EXPECT_EQ(dump.geometry("PanelMemo1").right(), dump.geometry("PanelDecodage").left() - 2);
    EXPECT_EQ(dump.geometry("PanelMemo1").top(), 71);
    w.control<ctl::TzGradBtn>("SeeLicenseBtn")->Click();
    dump = Dump(w);
    EXPECT_TRUE(dump.visible("LicensePanel"));
    EXPECT_FALSE(dump.visible("PanelMemo1"));
    EXPECT_LE(dump.geometry("LicensePanel").bottom(), dump.geometry("PanelInstruments").bottom());
    w.control<ctl::TzGradBtn>("LicenseCloseBtn")->Click();
    EXPECT_TRUE(Dump(w).visible("PanelMemo1"));
    // Checking Info and opening or closing the licence reset nothing.
    EXPECT_EQ(hooks.resets, 0);
    w.receiverGlue->passState().TracePassCount = 7;
    w.display->setHooks(nullptr);  // the window's own: the measurement pass's counter
    w.PanelDecodage->CheckInfo()->SetChecked(false);
    EXPECT_EQ(w.receiverGlue->passState().TracePassCount, 0);
    w.display->setHooks(&hooks);
    w.PanelDecodage->CheckInfo()->SetChecked(true);
    w.PanelDecodage->CheckInfo()->SetChecked(false);
    EXPECT_FALSE(Dump(w).visible("PanelMemo1"));
    EXPECT_EQ(hooks.resets, 1);
    EXPECT_EQ(hooks.redraws, 1);
    // The expert switch redraws the trace once after its layout.
    w.display->ExpertOnOffClick();
    EXPECT_EQ(hooks.redraws, 3);  // the layout with the settings panel shown, then the switch's own
    // Unset before the function ends, because hooks is declared after the window and is destroyed
    // first; the window would otherwise keep a pointer to a dead object.
    w.display->setHooks(nullptr);
}

// Switches every caption to French and back with LangueChangeGB, comparing a sample in both
// languages. The format group keeps the same caption in both, so that case checks it is left
// unchanged. Finally every entry of the English caption table must appear in the dump.
TEST(WindowDisplay, CaptionsToFrenchAndBack) {
    TfrmMain w;
    w.display->LangueChange(app::Language::French);
    Dump french(w);
    struct Case {
        const char* name;
        const char* english;
        const char* french;
    } cases[] = {
        {"StaticText40", "Bandwidth", "Bande Passante"}, {"ReconfigBtn", "Reconfig!", "reconfig"},
        {"RgIQImbComp", "Imbalance", "Ampli"},           {"CheckInfo", "Info", "info"},
        {"VoirPhoto", "Look at Web pictures", "Voir images Web"}, {"StaticText82", "Freq. set:", "Fréq. mise:"},
        {"ChoixImage", "Picture", "Image"},              {"RgFormat", "Format", "Format"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(french.caption(c.name), QString::fromUtf8(c.french)) << c.name;
    w.display->LangueChangeGB();
    const Dump english(w);
    for (const Case& c : cases)
        EXPECT_EQ(english.caption(c.name), QString::fromUtf8(c.english)) << c.name;
    // Every control of the routine shows its caption in the dump.
    for (const app::CaptionAssignment& a : app::languageCaptions(app::Language::English))
        EXPECT_EQ(english.caption(std::string(a.name).c_str()), a.caption) << a.name;
}

// Builds each box from its setting file under the source directory, runs the start-up, and checks
// that the title is the program name and version followed by the board's own range and symbol-rate
// text.
TEST(WindowDisplay, TitleNamesTheBoard) {
    struct Case {
        const char* box;
        const char* rest;
    } cases[] = {
        {"board3.box", " - Receiver/Analyser DVB-S/S2 950 MHz to 2150 MHz - SRmini=65 kS/s - for Varkendaler"},
        {"board6.box",
         " - Receiver/Analyser DVB-S/S2 144 MHz to 2450 MHz - SRmini=32 kS/s - for Varkendaler/Varkendaler-Pro"},
    };
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::ScopedNotifier notifier;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        std::string error;
        auto made = emu::makeEmulatedBoxFromSetting(qEnvironmentVariable("VARKENDALE_SOURCE").toStdString() +
                                                        "/emulator/boxes/" + c.box,
                                                    error);
        ASSERT_TRUE(made) << error;
        // Declared before the window, so the box outlives it within each iteration.
        testsupport::InstalledBox box(std::move(made), testsupport::InstalledBox::FtErrors::Shown);
        TfrmMain w;
        ASSERT_TRUE(w.FormCreate({}));
        EXPECT_EQ(Dump(w).window()["title"].toString(), "VARKENDALE v" + app::programVersion() + c.rest);
    }
}

// initInterfaceColor paints the scheme. The program buttons' end colour, QColor(160, 160, 164), is
// the same grey as the video's "#A0A0A4", since 0xA0 = 160 and 0xA4 = 164.
TEST(WindowDisplay, ColourSchemeLedsAndProgramButtons) {
    TfrmMain w;
    w.display->initInterfaceColor();
    const Dump dump(w);
    EXPECT_EQ(dump.colour("pnlVideo", "background"), "#A0A0A4");
    EXPECT_EQ(dump.colour("StFreqReal", "background"), "#00FF00");
    EXPECT_EQ(dump.colour("PanelCommandesTuner", "background"), "#00FFFF");
    EXPECT_EQ(dump.colour("TScroiseBtn", "lamp"), "#5BDCDC");
    EXPECT_EQ(dump.colour("TScroiseBtn", "back"), "#C0DCC0");
    EXPECT_EQ(dump.colour("zConstell", "color"), "#000000");
    EXPECT_EQ(w.centralWidget()->palette().color(QPalette::Window), QColor(236, 233, 216));

    // Image LEDs: twice returns to the first state; any non-zero Tag turns red.
    auto* sky = w.control<app::ImageLed>("LedCar_lock");
    ASSERT_EQ(sky->tag(), 0);
    // The sky LED flips its tag from 0 to 1, showing a lime lamp on a sky-blue face. A second call
    // returns the tag to 0 with a red lamp.
    app::ChangeCouleurLedSky(*sky);
    EXPECT_EQ(sky->tag(), 1);
    EXPECT_EQ(sky->lampColour(), app::qcolor(app::colours::Lime));
    EXPECT_EQ(sky->faceColour(), app::qcolor(app::colours::SkyBlue));
    app::ChangeCouleurLedSky(*sky);
    EXPECT_EQ(sky->tag(), 0);
    EXPECT_EQ(sky->lampColour(), app::qcolor(app::colours::Red));
    auto* cyan = w.control<app::ImageLed>("LedTS_OK");
    cyan->setTag(5);
    app::ChangeCouleurLedCyan(*cyan);
    EXPECT_EQ(cyan->tag(), 0);
    EXPECT_EQ(Dump(w).control("LedTS_OK")["value"].toObject()["colour"].toString(), "#FF0000");

    // The buttons come back in the table's order, each disabled and grey.
    for (size_t i = 0; i < app::ProgramButtons.size(); ++i) {
        ctl::TzGradBtn* button = w.display->programButtons()[i];
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->objectName().toStdString(), app::ProgramButtons[i]);
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(button->EndColor(), QColor(160, 160, 164));
    }
}

// The expert window with the log and the extra panel open: the controls show the looks their
// tables give them, the hidden panels stay hidden, and the dump gives each widget's place in the
// stacking of its siblings.
TEST(WindowDisplay, ControlsShowTheLooksTheirTablesGive) {
    // Opens the expert window, the log and the extra panel before the single dump is taken. field
    // converts each value through QVariant, so numbers and booleans compare as text such as "25"
    // and "true". A case with an empty key reads the group itself as text, as for the reset
    // button's caption.
    ShownWindow shown;
    TfrmMain& w = shown.window;
    w.display->initInterfaceColor();
    w.display->ExpertOnOffClick();
    w.PanelDecodage->CheckInfo()->SetChecked(true);
    press(w.findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
    const Dump dump(w);
    const auto field = [&](const char* name, const char* group, const char* key) {
        return dump.control(name)[group].toObject()[key].toVariant().toString();
    };
    const struct {
        const char* name;
        const char* group;
        const char* key;
        const char* value;
    } cases[] = {
        {"zScope1", "look", "auto_push", "true"},      {"zScope1", "look", "grid_y", "25"},
        {"zScope1", "look", "show_beam2", "false"},    {"zScope1", "colours", "beam1", "#FF00FF"},
        {"zScope3", "look", "auto_push", "true"},      {"zScope3", "look", "grid_x", "8"},
        {"zScope3", "look", "grid_y", "56"},           {"zScope3", "look", "show_beam2", "true"},
        {"zScope3", "colours", "beam1", "#FFFF00"},    {"zScope3", "colours", "beam2", "#00FFFF"},
        {"zScope3", "value", "max", "560"},            {"zcSpectrum1", "look", "channels", "8"},
        {"zcSpectrum1", "look", "top_size", "0"},      {"zcSpectrum1", "colours", "bar", "#00FF00"},
        {"zcSpectrum2", "look", "channels", "8"},      {"zcSpectrum2", "colours", "bar", "#008000"},
        {"zcSpectrum2", "colours", "bar_off", "#00FF00"}, {"zcSpectrum2", "value", "min", "-64"},
        {"Memo1", "look", "scroll_bars", "vertical"},  {"Memo2", "look", "frame", "always_flat_thick_frame"},
        {"zcMemo1", "look", "scroll_bars", "vertical"}, {"LowSRcheck", "look", "frame", "normal"},
        {"CheckInfo", "look", "frame", "normal"},      {"zLedSync", "look", "steel", "true"},
        {"zLedCarrier", "value", "lit", "true"},       {"zLedTSdataStatus", "geometry", "width", "25"},
        {"zLedTSdataStatus", "geometry", "height", "23"}, {"Oscar100Btn", "colours", "end", "#A6CAF0"},
        {"BtnQuitter", "colours", "color", "#FFFBF0"}, {"BtnQuitter", "look", "show_focus", "true"},
        {"F12", "colours", "color", "#FFFFFF"},        {"F12", "colours", "end", "#A0A0A4"},
        {"F12", "look", "default_look", "none"},       {"F12", "look", "show_focus", "false"},
        {"program2Btn", "colours", "end", "#A0A0A4"},  {"TimingLock", "value", "max", "255"},
        // The scheme's lamp colour paints the rocker's faces; its lamp keeps the on colour.
        {"TScroiseBtn", "colours", "lamp", "#5BDCDC"}, {"TScroiseBtn", "colours", "on", "#00FF00"},
        {"ResetColdBtn", "caption", "", "Reset cold"}, {"TraceDerot", "look", "draw", "stretch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.group + " " + c.key);
        const QString value = *c.key ? field(c.name, c.group, c.key) : dump.control(c.name)[c.group].toString();
        EXPECT_EQ(value, c.value);
    }
    // The measurement-point group has nine items, none blank.
    EXPECT_EQ(dump.control("RgPointMeasure")["items"].toArray().size(), 9);
    for (const QJsonValue item : dump.control("RgPointMeasure")["items"].toArray())
        EXPECT_FALSE(item.toString().isEmpty());

    EXPECT_TRUE(dump.visible("PanelReglages"));
    for (const char* panel : {"STV0910Panel", "PanelDebug", "DVB_S2_Panel"})
        EXPECT_FALSE(dump.visible(panel)) << panel;

    // Stacking: the panels shown on demand lie above the video; the constellation is in front of
    // the instrument row's other controls.
    const auto stacking = [&](const char* name) { return dump.control(name)["stacking"].toInt(); };
    // Stacking is a widget's place among its siblings: a higher number lies above.
    for (const char* panel : {"PanelMemo1", "ExtraPanel"})
        EXPECT_GT(stacking(panel), stacking("pnlVideo")) << panel;
    int instruments = 0;
    // children() also returns non-widget objects, so only widgets are counted. The constellation
    // is expected last among them, that is, on top.
    for (const QObject* child : w.control<QWidget>("PanelInstruments")->children())
        instruments += child->isWidgetType();
    EXPECT_EQ(stacking("zConstell"), instruments - 1);
}

TEST(WindowDisplay, PictureFormatDetectedFromTheDecodedPicture) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    ASSERT_EQ(Dump(w).caption("FormatTxt"), "?");
    // No picture yet, or no graph: nothing is chosen.
    w.display->detectPictureFormat();
    EXPECT_EQ(Dump(w).caption("largeurTxt"), "????");
    QImage frame(1920, 1088, QImage::Format_RGB32);
    frame.fill(Qt::darkBlue);
    w.pnlVideo->presentFrame(frame);
    // Lets any queued handling of the presented frame run before detection reads it.
    QCoreApplication::processEvents();
    w.display->detectPictureFormat();
    EXPECT_EQ(Dump(w).caption("largeurTxt"), "????");

    w.setGraphLed(true);
    w.display->detectPictureFormat();
    Dump dump(w);
    EXPECT_EQ(dump.caption("largeurTxt"), "1920");
    EXPECT_EQ(dump.caption("hauteurTxt"), "1080");  // a taller picture counts as 1080
    EXPECT_EQ(dump.caption("FormatTxt"), "16/9");
    EXPECT_EQ(dump.window()["format"].toString(), "16/9");
    EXPECT_EQ(dump.geometry("pnlVideo"), QRect(170, 13, 960, 540));
    EXPECT_EQ(w.displayState.PictureFormatIndex, 1);
    // Once chosen, the detection stays off until "auto" is chosen again.
    w.PanelDecodage->control<QLabel>("largeurTxt")->setText("1");
    w.display->detectPictureFormat();
    EXPECT_EQ(Dump(w).caption("largeurTxt"), "1");
}

// keepWindowPosition stores the window's place in the normal window, but leaves it untouched in
// full screen, so returning to mode 0 after five more Escs puts the window back at (300, 200). The
// receiver glue's timer pass also stores the place.
TEST(WindowDisplay, WindowPlaceKeptInTheNormalAdaptedAndExpertWindows) {
    ShownWindow shown;
    TfrmMain& w = shown.window;
    w.move(300, 200);
    w.display->keepWindowPosition();
    EXPECT_EQ(w.displayState.FormLeftPos, 300);
    EXPECT_EQ(w.displayState.FormTopPos, 200);
    // Full screen: the place to return to stays.
    press(&w, Qt::Key_Escape);
    ASSERT_EQ(w.DisplayMode, 1);
    w.display->keepWindowPosition();
    EXPECT_EQ(w.displayState.FormLeftPos, 300);
    // Back to the normal window (Esc four times more: 2, 3, 4, expert, then 0), where it was.
    for (int i = 0; i < 5; ++i)
        press(&w, Qt::Key_Escape);
    ASSERT_EQ(w.DisplayMode, 0);
    EXPECT_EQ(w.pos(), QPoint(300, 200));
    // The measurement pass of the receiver glue keeps it.
    w.move(310, 210);
    w.receiverGlue->tmrUpdateTimer();
    EXPECT_EQ(w.displayState.FormLeftPos, 310);
    EXPECT_EQ(w.displayState.FormTopPos, 210);
}

// The program itself on the emulated box and the test desktop, read from outside through its dump.
TEST(WindowDisplay, TheProgramsDumpOnAConfiguredScreen) {
    // The program runs on the offscreen platform with the screens from the support file, the
    // board-5 box and a dump path in a temporary directory.
    const QString source = qEnvironmentVariable("VARKENDALE_SOURCE");
    QTemporaryDir dir;
    const QString dumpPath = dir.filePath("ui.json");
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + source + "/tests/support/offscreen-screens.json");
    env.insert("VARKENDALE_BOX", source + "/emulator/boxes/board5.box");
    env.insert("VARKENDALE_UI_DUMP", dumpPath);
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(VK_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted());
    QJsonObject dump;
    QElapsedTimer waited;
    waited.start();
    // Polls every 100 ms for up to 30 seconds while the program runs. A file that is missing or
    // only partly written parses to an empty object, so the loop just tries again. It stops once
    // the quit panel shows as visible, taken as the sign that the layout is done.
    while (waited.elapsed() < 30'000 && program.state() == QProcess::Running) {
        QFile file(dumpPath);
        if (file.open(QIODevice::ReadOnly)) {
            dump = QJsonDocument::fromJson(file.readAll()).object();
            if (dump["controls"].toObject()["PanelQuit"].toObject()["visible"].toBool())
                break;
        }
        QThread::msleep(100);
    }
    // If the loop timed out or the program exited, dump holds the last object read, possibly
    // empty, and the checks below fail. waitForFinished waits until the killed process has ended.
    program.kill();
    program.waitForFinished();
    const QJsonObject window = dump["window"].toObject();
    EXPECT_EQ(rectOf(window["screen"].toObject()), QRect(0, 0, 1920, 1080));
    EXPECT_EQ(rectOf(window["geometry"].toObject()).size(), QSize(1071, 731));
    EXPECT_EQ(window["zoom"].toString(), "x1");
    EXPECT_TRUE(window["title"].toString().contains(" - Receiver/Analyser DVB-S/S2 144 MHz to 2450 MHz - "))
        << window["title"].toString().toStdString();
    const QJsonObject controls = dump["controls"].toObject();
    EXPECT_EQ(rectOf(controls["pnlVideo"].toObject()["geometry"].toObject()), QRect(170, 13, 720, 540));
    EXPECT_TRUE(controls["PanelDecodage"].toObject()["visible"].toBool());
    EXPECT_FALSE(controls["PanelReglages"].toObject()["visible"].toBool());
}

}  // namespace
