// The window's geometry in every layout, on the emulated boards 1, 5 and 7: every caption fits
// its control in the font it is drawn in, no visible control covers a visible sibling (only the
// panels the layout stacks on purpose), none sticks out of its container, disabled texts stay
// readable on their face, the stacking of the display modes (the instrument row over the
// full-screen video, the video in its frame), and the extra panel's read-outs beside their
// captions.

#include "app/caption_fit.h"
#include "app/control_factory.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/settings_glue.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "emulator/box_factory.h"
#include "platform/clock.h"
#include "stream/video_panel.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

void press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(target, &event);
}

std::unique_ptr<testsupport::InstalledBox> installBox(const std::string& file) {
    std::string error;
    auto made = emu::makeEmulatedBoxFromSetting(
        qEnvironmentVariable("VARKENDALE_SOURCE").toStdString() + "/emulator/boxes/" + file, error);
    if (!made)
        throw std::runtime_error(error);
    return std::make_unique<testsupport::InstalledBox>(std::move(made));
}

// A window's surroundings in virtual time: the clock, the notifier and the emulated box.
struct OnBox {
    explicit OnBox(const std::string& file) : box(installBox(file)) {}
    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    std::unique_ptr<testsupport::InstalledBox> box;
};

// The controls of the window and the items of its radio groups: what an operator sees as one.
bool isControl(const QWidget* w) {
    return w->property(app::KindProperty).isValid() || qobject_cast<const QRadioButton*>(w);
}

std::vector<const QWidget*> visibleControls(const QWidget& window) {
    std::vector<const QWidget*> out;
    for (const QWidget* w : window.findChildren<QWidget*>())
        if (isControl(w) && w->isVisible())
            out.push_back(w);
    return out;
}

// Position among the parent's children: a later one lies above an earlier one.
qsizetype stackIndex(const QWidget* w) { return w->parentWidget()->children().indexOf(w); }

QString nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? w->parentWidget()->objectName() + "/" + static_cast<const QRadioButton*>(w)->text()
                                     : w->objectName();
}

// The panels the layout lays over others on purpose.
bool coversOnPurpose(const TfrmMain& w, const QWidget* upper, const QWidget* lower) {
    // The log, licence, extra and band panels are shown above whatever lies under them.
    for (const QWidget* floating : {static_cast<const QWidget*>(w.PanelMemo1), static_cast<const QWidget*>(w.LicensePanel),
                                    static_cast<const QWidget*>(w.ExtraPanel), static_cast<const QWidget*>(w.OscarPanel)})
        if (upper == floating)
            return true;
    // Full-screen video with the instrument row: the row lies over the bottom of the picture.
    if (w.DisplayMode == 2 && upper == w.PanelInstruments && lower == w.pnlVideo)
        return true;
    // Expert: the video lies in the settings panel's frame.
    if (upper == w.pnlVideo && lower == w.PanelReglages) {
        const QWidget* frame = w.PanelReglages->CadreEcran();
        return QRect(frame->mapTo(w.centralWidget(), QPoint(0, 0)), frame->size()).contains(w.pnlVideo->geometry());
    }
    return false;
}

// The contrast ratio of two colours by their relative luminance (1 to 21).
double contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour a control's text lies on: its own face or the first one behind it.
QColor faceBehind(const QWidget* w) {
    while (w->parentWidget() && !w->autoFillBackground())
        w = w->parentWidget();
    return w->palette().color(w->backgroundRole());
}

// The standard controls, whose disabled look is the window's palette (the library's controls
// draw theirs as their own).
bool drawsWithPalette(const QWidget* w) {
    return qobject_cast<const QLabel*>(w) || qobject_cast<const QGroupBox*>(w) || qobject_cast<const QCheckBox*>(w) ||
           qobject_cast<const QRadioButton*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Every fault of the layout as it stands, one line each.
std::vector<std::string> layoutFaults(const TfrmMain& w) {
    std::vector<std::string> faults;
    const auto fault = [&faults](const QString& text) { faults.push_back(text.toStdString()); };
    const std::vector<const QWidget*> shown = visibleControls(w);
    for (const QWidget* c : shown) {
        for (const app::CaptionSpace& s : app::captionSpaces(*c))
            if (!s.fits())
                fault(QStringLiteral("%1: \"%2\" needs %3 x %4, has %5 x %6")
                          .arg(nameOf(c), s.text)
                          .arg(s.needed.width())
                          .arg(s.needed.height())
                          .arg(s.room.width())
                          .arg(s.room.height()));
        if (!c->isEnabled() && drawsWithPalette(c)) {
            const QColor text = c->palette().color(QPalette::Disabled, c->foregroundRole());
            if (contrast(text, faceBehind(c)) < 3.0)
                fault(QStringLiteral("%1: disabled text %2 on %3").arg(nameOf(c), text.name(), faceBehind(c).name()));
        }
        const QWidget* parent = c->parentWidget();
        if (parent != w.centralWidget() && !parent->rect().contains(c->geometry()))
            fault(QStringLiteral("%1 sticks out of %2").arg(nameOf(c), parent->objectName()));
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j) {
            const QWidget* a = shown[i];
            const QWidget* b = shown[j];
            if (a->parentWidget() != b->parentWidget() || !a->geometry().intersects(b->geometry()))
                continue;
            const bool aAbove = stackIndex(a) > stackIndex(b);
            const QWidget* upper = aAbove ? a : b;
            const QWidget* lower = aAbove ? b : a;
            if (coversOnPurpose(w, upper, lower))
                continue;
            if (coversOnPurpose(w, lower, upper))
                fault(QStringLiteral("%1 lies under %2").arg(nameOf(upper), nameOf(lower)));
            else
                fault(QStringLiteral("%1 covers %2").arg(nameOf(upper), nameOf(lower)));
        }
    return faults;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines)
        out += "\n  " + l;
    return out;
}

// The layouts an operator reaches, in this order, each from the one before.
struct Layout {
    const char* name;
    std::function<void(TfrmMain&)> enter;
};

void esc(TfrmMain& w) { press(&w, Qt::Key_Escape); }

const Layout Layouts[] = {
    {"normal", [](TfrmMain& w) { w.PanelDecodage->RgAffichage()->setItemIndex(1); }},
    {"mode 1", esc},
    {"mode 2", esc},
    {"mode 3", esc},
    {"mode 4", esc},
    {"expert", esc},
    {"normal again", esc},
    {"info", [](TfrmMain& w) { w.PanelDecodage->CheckInfo()->SetChecked(true); }},
    {"licence", [](TfrmMain& w) { w.control<ctl::TzGradBtn>("SeeLicenseBtn")->Click(); }},
    {"licence closed", [](TfrmMain& w) { w.control<ctl::TzGradBtn>("LicenseCloseBtn")->Click(); }},
    {"band panel", [](TfrmMain& w) {
         w.PanelDecodage->CheckInfo()->SetChecked(false);
         press(&w, Qt::Key_Q, Qt::ControlModifier);
     }},
    {"extra panel", [](TfrmMain& w) {
         press(&w, Qt::Key_Q, Qt::ControlModifier);
         press(w.findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
     }},
    {"expert with the extra panel", [](TfrmMain& w) {
         for (int i = 0; i < 5; ++i)
             esc(w);
     }},
};

TEST(WindowGeometry, CaptionsFitAndNothingCoversInEveryLayout) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::ScopedNotifier notifier;
    for (const char* board : {"board1.box", "board5.box", "board7.box"}) {
        SCOPED_TRACE(board);
        const auto box = installBox(board);
        TfrmMain w;
        w.displayState.FormLeftPos = 20;
        w.displayState.FormTopPos = 20;
        ASSERT_TRUE(w.FormCreate({}));
        w.show();
        // The program buttons as a program list fills them: ten characters at most.
        const char* programs[] = {"Hidden One", "HD TEST TV", "Station3", "Sat TV One", "Station5", "Station6"};
        for (int i = 0; i < 6; ++i) {
            w.display->programButtons()[i]->SetCaption(QString::fromLatin1(programs[i]));
            w.display->programButtons()[i]->setEnabled(true);
        }
        // The longest texts the program, the lock and the codecs put up.
        const std::pair<const char*, const char*> texts[] = {
            {"ProgramRcvTxt", "Amateur TV Test 1"},  // 17 characters of the name
            {"ProviderTxt", "Varkendale Amateur"},  // 18 of the provider
            {"FecTxt", "9/10 32APSK_SP35"},
            {"CodecTxt", "SMpeg2 + MPA"},
            {"DemodStateTxt", "searching"},
            {"InfoProgramTxt", "DVB-S2"},
        };
        for (const auto& [name, text] : texts)
            w.control<QLabel>(name)->setText(QString::fromLatin1(text));
        for (const Layout& layout : Layouts) {
            layout.enter(w);
            const std::vector<std::string> faults = layoutFaults(w);
            EXPECT_TRUE(faults.empty()) << board << ", " << layout.name << ":" << joined(faults);
        }
    }
}

// Full-screen video with the instrument row, reached by the settings' video mode or by the
// video-panel click: the row shows across the bottom of the screen, above the picture.
TEST(WindowGeometry, InstrumentRowOverTheFullScreenVideo) {
    const OnBox on("board5.box");
    QTemporaryDir dir;
    QFile sample(qEnvironmentVariable("VARKENDALE_SOURCE") + "/app/settings/VarkendaleConfig.ini");
    ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
    QByteArray settings = sample.readAll();
    settings.replace("Video_mode=1", "Video_mode=3");  // mode 2, zoom "maxi"
    QFile file(dir.filePath("varkendaleConfig.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(settings);
    file.close();

    TfrmMain w;
    ASSERT_TRUE(w.FormCreate({}));
    w.startupState.ExeDir = dir.path();
    w.settingsGlue->FullInitialisation();
    ASSERT_EQ(w.DisplayMode, 2);
    w.show();  // the first showing lays the window out

    const auto check = [&w](const char* how) {
        SCOPED_TRACE(how);
        ASSERT_TRUE(w.PanelInstruments->isVisible());
        EXPECT_TRUE(w.pnlVideo->isVisible());
        EXPECT_FALSE(w.PanelCommandesTuner->isVisible());
        EXPECT_EQ(w.PanelInstruments->geometry().bottom(), w.height() - 1);
        EXPECT_TRUE(w.pnlVideo->geometry().intersects(w.PanelInstruments->geometry()));
        EXPECT_GT(stackIndex(w.PanelInstruments), stackIndex(w.pnlVideo));
        // What the screen shows at the row's middle is the row.
        const QPoint middle = w.PanelInstruments->geometry().center();
        const QWidget* at = w.centralWidget()->childAt(middle);
        EXPECT_TRUE(at == w.PanelInstruments || w.PanelInstruments->isAncestorOf(at));
    };
    check("started in mode 2");
    // Round the modes by the video panel and back to mode 2.
    for (int i = 0; i < 6; ++i)
        emit w.pnlVideo->clicked();
    ASSERT_EQ(w.DisplayMode, 2);
    check("mode 2 from mode 1");
}

// The extra panel's read-outs as the measurement pass fills them: each has its caption just
// left of it, on its row, with nothing between them.
TEST(WindowGeometry, EveryReadOutOfTheExtraPanelHasItsCaptionBesideIt) {
    const OnBox on("board5.box");
    TfrmMain w;
    ASSERT_TRUE(w.FormCreate({}));
    w.show();
    press(w.findChild<QLineEdit*>(), Qt::Key_A, Qt::ControlModifier);
    ASSERT_TRUE(w.ExtraPanel->isVisible());
    const struct {
        const char* value;
        const char* text;
        const char* caption;
    } readOuts[] = {
        {"EtatIQswapTxt", "OFF", "IQ swap"},
        {"StIDCoffsetStatus", "-12 ", "DC offset I"},
        {"StQDCOffsetStatus", "7 ", "DC offset Q"},
        {"StIQComp", "1.02 ", "Imbal="},
        {"StIQQuadra", "0.98 ", "Quadra="},
        {"IValTxt", "60", "I power"},
        {"QvalTxt", "58", "Q power"},
    };
    const std::vector<const QWidget*> shown = visibleControls(w);
    for (const auto& r : readOuts) {
        SCOPED_TRACE(r.value);
        auto* value = w.control<QLabel>(r.value);
        ASSERT_TRUE(value && value->isVisible());
        value->setText(QString::fromLatin1(r.text));
        // The nearest visible control to the value's left on its row.
        const QRect v = value->geometry();
        const QWidget* left = nullptr;
        for (const QWidget* c : shown) {
            const QRect g = c->geometry();
            if (c->parentWidget() != value->parentWidget() || c == value || g.right() >= v.left() ||
                g.bottom() < v.top() || g.top() > v.bottom())
                continue;
            if (!left || g.right() > left->geometry().right())
                left = c;
        }
        ASSERT_TRUE(left) << "nothing left of " << r.value;
        const auto* caption = qobject_cast<const QLabel*>(left);
        ASSERT_TRUE(caption) << nameOf(left).toStdString() << " is left of " << r.value;
        EXPECT_EQ(caption->text(), QString::fromLatin1(r.caption));
        EXPECT_LE(v.left() - left->geometry().right(), 8);
        EXPECT_LE(std::abs(left->geometry().center().y() - v.center().y()), 2);
    }
    EXPECT_TRUE(layoutFaults(w).empty()) << joined(layoutFaults(w));
}

// Mode 3 before the window has shown a border (or where the desktop draws none): the window
// takes the screen and no more.
TEST(WindowGeometry, MaximisedWindowNoLargerThanTheScreen) {
    TfrmMain w;
    w.PanelDecodage->RgFormat()->setItemIndex(0);
    w.PanelDecodage->RgAffichage()->setItemIndex(2);
    ASSERT_EQ(w.DisplayMode, 3);
    EXPECT_LE(w.width(), 1920);
    EXPECT_LE(w.height(), 1080);
    EXPECT_LE(w.PanelInstruments->geometry().bottom(), w.height() - 1);  // the whole row shows
}

}  // namespace
