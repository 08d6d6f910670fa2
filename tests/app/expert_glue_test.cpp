// The expert controls on the window: a control set from code runs its handler once, a
// refresh shows the chip without writing it, the small displays' start screens and the
// register dump button.

#include "app/control_widgets.h"
#include "app/expert_glue.h"
#include "app/main_window.h"
#include "app/quality_glue.h"
#include "app/receiver_glue.h"
#include "controls/gradient_button.h"
#include "emulator/boards.h"
#include "emulator/box_files.h"
#include "emulator/display_models.h"
#include "emulator/demodulator_model.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTemporaryDir>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Fixture that installs an emulated box and then the main window over it. The virtual clock is set
// up as the test clock for the whole fixture, so time moves only when a test calls advance. The
// window is only created by start or by the test itself, so no test gets a window it did not ask
// for.
class ExpertGlueTest : public ::testing::Test {
protected:
    // Loads the named board file, installs the box, creates the window with both small displays
    // switched on or off, and runs FormCreate. A failed ASSERT here only returns from this helper,
    // so the calling test goes on with whatever was built before the failure.
    void start(const char* file, bool displays = false) {
        std::string error;
        auto made = emu::makeEmulatedBoxFromSetting(boxFilePath(file), error);
        ASSERT_TRUE(made) << error;
        box.emplace(std::move(made));
        window.emplace();
        // The display switches are set before FormCreate, because the start-screen test below
        // finds the displays' init lines in the memo right after FormCreate.
        window->smallDisplays.OledOn = displays;
        window->smallDisplays.DigoleOn = displays;
        ASSERT_TRUE(window->FormCreate({}));
        // Writes made during start-up are dropped here, so the log holds only what the test itself
        // causes; the refresh test depends on this when it expects an empty log.
        demod().writeLog().clear();
    }
    // Drops the window before the box, so the window is never left pointing at a box that has
    // already been destroyed.
    void TearDown() override {
        window.reset();
        box.reset();
    }
    // Valid only after start or after a test has installed a box itself; box must hold a value.
    emu::DemodulatorModel& demod() { return *emu::demodulatorOf(**box); }
    template <class T>
    T* control(const char* name) {
        // Looks a control up by its object name; the name is converted from Latin-1.
        return window->control<T>(QString::fromLatin1(name));
    }
    // Addresses in the order they were written, with repeats kept, so a test can check which
    // register came first and count how often each one was written.
    std::vector<uint16_t> writtenAddresses() {
        std::vector<uint16_t> a;
        for (const auto& w : demod().writeLog())
            a.push_back(w.first);
        return a;
    }
    // Matches whole memo lines only, so a leading blank such as the one in " Digole init OK" must
    // be given exactly.
    bool memoHas(const QString& line) { return window->Memo1->toPlainText().split('\n').contains(line); }

    // The clock is declared before the scope that installs it. It is therefore built first and
    // destroyed last, and is never used after it is gone.
    platform::VirtualClock clock;
    platform::ScopedClock useClock{clock};
    testsupport::ScopedNotifier notifier;
    std::optional<testsupport::InstalledBox> box;
    std::optional<TfrmMain> window;
};

// Folder for the display pictures: VARKENDALE_PICTURES if it is set, otherwise a subfolder of the
// temp folder, created if it is missing. The tests never check whether a save succeeded; the
// pictures are only there to be looked at.
QString picturePath(const QString& name) {
    QString dir = qEnvironmentVariable("VARKENDALE_PICTURES");
    if (dir.isEmpty())
        dir = QDir::temp().filePath("varkendale-displays");
    QDir().mkpath(dir);
    return QDir(dir).filePath(name);
}

}  // namespace

TEST_F(ExpertGlueTest, RefreshShowsTheChipWithoutWriting) {
    start("board5.box");
    // A search start flipped CARCFG bit 7 and the loop changed CARFREQ and RTC on the chip.
    const uint16_t carcfg = 0xF238, carfreq = 0xF23D, rtc = 0xF251;
    // The XOR flips bit 7 whatever value the board left there, so the check further down holds for
    // any starting value.
    demod().setReg(carcfg, uint8_t(demod().reg(carcfg) ^ 0x80));
    demod().setReg(carfreq, 0x3B);
    demod().setReg(rtc, 0x27);
    // A neighbouring register is saved here so the test can prove that the refresh calls leave it
    // as it was.
    const uint8_t aclc = demod().reg(0xF239);
    // Each of these calls only reads the chip into the controls. Setting the controls from code
    // must not trigger their write handlers, which the empty log checks.
    window->expertGlue->AfficheDerotatorConfig();
    window->expertGlue->AfficheDelineatorStatus();
    window->expertGlue->getIQCompensationState();
    window->expertGlue->getSTV0903AGC2Ref();
    window->expertGlue->settingsLoadReads();
    EXPECT_TRUE(demod().writeLog().empty());
    EXPECT_EQ(control<QCheckBox>("bit7")->isChecked(), (demod().reg(carcfg) & 0x80) != 0);
    // 0x3B splits into a high nibble of 3 (exponent) and a low nibble of 11 (beta); 0x27 below
    // gives alpha 2 and beta 7 in the same way.
    EXPECT_EQ(control<QSlider>("TrackBarCarFreqExp")->value(), 3);
    EXPECT_EQ(control<QSlider>("TrackBarCarFreqBeta")->value(), 11);
    EXPECT_EQ(control<QSlider>("TrackBarRTCalpha")->value(), 2);
    EXPECT_EQ(control<QSlider>("TrackBarRTCbeta")->value(), 7);
    EXPECT_EQ(demod().reg(0xF239), aclc);

    // The operator (or code) moving a bound slider writes the whole configuration once.
    control<QSlider>("TrackBarRTCbeta")->setValue(3);
    // Moving beta from 7 to 3 writes the configuration once, with CARCFG first. RTC becomes 0x23:
    // alpha keeps 2 in the high nibble and beta 3 goes into the low one. CARFREQ keeps 0x3B,
    // because the whole configuration is written back from the controls.
    const std::vector<uint16_t> once = writtenAddresses();
    ASSERT_FALSE(once.empty());
    EXPECT_EQ(once.front(), carcfg);
    EXPECT_EQ(std::count(once.begin(), once.end(), carcfg), 1);
    EXPECT_EQ(demod().reg(rtc), 0x23);
    EXPECT_EQ(demod().reg(carfreq), 0x3B);
}

TEST_F(ExpertGlueTest, ControlsRunTheirHandlers) {
    start("board1.box");
    auto* ref = control<QSlider>("AGC2RefBar");
    auto* noise = control<QLabel>("StNoise");
    // The reference goes straight to register 0xF42D. Each position also renews the noise label's
    // strike-out and the constellation scale: 211 gives no strike-out and a scale of 0.98, 100
    // gives strike-out and 1.2.
    ref->setValue(211);
    EXPECT_EQ(demod().reg(0xF42D), 211);
    EXPECT_FALSE(noise->font().strikeOut());
    // A reference dynamic_cast throws std::bad_cast if the quality display is some other type,
    // which would fail the test instead of reading through a wrong pointer.
    auto& quality = dynamic_cast<app::QualityGlue&>(*window->qualityDisplays);
    EXPECT_DOUBLE_EQ(quality.qualityState().constellation.ConstellScale, 0.98);
    ref->setValue(100);
    EXPECT_TRUE(noise->font().strikeOut());
    EXPECT_DOUBLE_EQ(quality.qualityState().constellation.ConstellScale, 1.2);
    // The tuning's own change (the low symbol-rate switch, DVB mode) renews both as well.
    window->receiverGlue->run([](receiver::Tuning& t) { t.setAgc2Ref(56); });
    // A change made through the receiver's own tuning updates the same three things as moving the
    // slider: the register becomes 56, the strike-out goes and the scale becomes 1.85.
    EXPECT_EQ(demod().reg(0xF42D), 56);
    EXPECT_FALSE(noise->font().strikeOut());
    EXPECT_DOUBLE_EQ(quality.qualityState().constellation.ConstellScale, 1.85);

    // Each radio group writes its register from the chosen item. For RgQuadComp the item sits in
    // bits 2 and 3, so item 3 reads back as (reg >> 2) & 3 == 3, and the group still shows item 3
    // afterwards.
    control<app::RadioGroup>("RgEquaCfg")->setItemIndex(3);
    EXPECT_EQ(demod().reg(0xF46F), 0x44);
    control<app::RadioGroup>("RgTSerrorBit")->setItemIndex(1);
    EXPECT_EQ(demod().reg(0xF572), 0x82);
    control<app::RadioGroup>("RgQuadComp")->setItemIndex(3);
    EXPECT_EQ((demod().reg(0xF404) >> 2) & 3, 3);
    EXPECT_EQ(control<app::RadioGroup>("RgQuadComp")->itemIndex(), 3);

    // The bandwidth slider writes the tuner and shows what it reads back.
    control<QSlider>("TBarBandWidth")->setValue(11);
    // The edit shows the value read back from the tuner after the write, not the slider position
    // itself.
    EXPECT_EQ(control<QLineEdit>("BandWidthTxt")->text(), "32");
}

TEST_F(ExpertGlueTest, SmallDisplayStartScreens) {
    const struct {
        const char* file;
        const char* model;
    } cases[] = {{"board1.box", "Varkendaler-V2"}, {"board6.box", "Varkendaler-PRO"}};
    // Each pass calls start again; optional::emplace destroys the previous box and window before
    // building new ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        start(c.file, true);
        EXPECT_TRUE(memoHas(" Digole init OK"));
        EXPECT_TRUE(memoHas("Oled init OK"));
        // The display models are found by their bus addresses on the installed box; chipAt returns
        // a pointer, which is dereferenced without a check.
        const emu::DigoleModel& digole = *emu::chipAt<emu::DigoleModel>(**box, 0x4E);
        const QString frequency = control<QLineEdit>("mskFrequency")->text();
        EXPECT_EQ(digole.rowText(0), c.model);
        // The edits as the settings' presets left them.
        EXPECT_EQ(frequency.size(), 8);
        EXPECT_EQ(digole.rowText(3), "Freq: " + frequency + " KHz");
        EXPECT_EQ(digole.rowText(4), "SR:  " + control<QLineEdit>("mskSymbolRate")->text() + " KS/s");
        // Socket A's text only while the group is on item 0 (the settings choose it later).
        const bool socketA = control<app::RadioGroup>("FplugChoiceRg")->itemIndex() == 0;
        EXPECT_EQ(digole.rowText(2), socketA ? "    TUNER A " : "    TUNER B ");
        const emu::OledModel& oled = *emu::chipAt<emu::OledModel>(**box, 0x78);
        EXPECT_TRUE(oled.displayOn());
        digole.picture().save(picturePath(QStringLiteral("digole-start-%1.png").arg(c.file)));
        oled.picture().save(picturePath(QStringLiteral("oled-start-%1.png").arg(c.file)));
    }
    // Without a display on the bus the initialisation fails and that display stays off.
    std::string error;
    // Rebuilds the box from a description with the OLED taken off the bus. FormCreate still
    // succeeds, but the OLED init logs an error and its switch is turned back off.
    window.reset();
    box.reset();
    emu::BoxDescription d;
    ASSERT_TRUE(emu::loadBoxDescription(boxFilePath("board1.box"), d, error));
    d.extra["oled"] = "no";
    box.emplace(d);
    window.emplace();
    window->smallDisplays.OledOn = true;
    ASSERT_TRUE(window->FormCreate({}));
    EXPECT_TRUE(memoHas("Oled init ERROR"));
    EXPECT_FALSE(window->smallDisplays.OledOn);
}

TEST_F(ExpertGlueTest, DumpButtonWritesIntoTheCurrentFolder) {
    start("board2.box");
    QTemporaryDir dir;
    const QString before = QDir::currentPath();
    // The dump button writes into the current folder. The folder is switched to a temporary one
    // only around the click and restored before the checks, so later tests do not write into a
    // folder that is removed at the end of this test.
    QDir::setCurrent(dir.path());
    control<ctl::TzGradBtn>("DumpBtn")->OnClick();
    QDir::setCurrent(before);
    EXPECT_TRUE(QFile::exists(dir.filePath("contenuSTV0913.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("contenuSTV6111.txt")));
}

TEST_F(ExpertGlueTest, SmallDisplaysFollowARetuneAndThePasses) {
    // Board 5 with a DVB-S2 carrier at 1180 MHz; both displays on.
    std::ifstream in(boxFilePath("board5.box"));
    std::stringstream text;
    // One carrier line is appended to the board file's text, and the box is built from that text
    // instead of from the file.
    text << in.rdbuf() << "carrier = 1180000, 1500, DVB-S2, 1/2 QPSK, 8, -50\n";
    box.emplace(testsupport::describedBox(text.str()));
    window.emplace();
    window->smallDisplays.OledOn = window->smallDisplays.DigoleOn = true;
    ASSERT_TRUE(window->FormCreate({}));
    // Modulation, FEC and DVB mode are chosen before the frequency and symbol rate are entered.
    control<app::RadioGroup>("Select2ModRg")->setItemIndex(0);
    control<app::RadioGroup>("FecSQPSKrg")->setItemIndex(0);
    control<app::RadioGroup>("DVBmodeRg")->setItemIndex(1);
    // Sets the text and then sends a Return key press, so the edit reacts as it would to an
    // operator confirming a value. The LNB offset below only gets its text set, with no Return.
    const auto type = [this](const char* name, const QString& value) {
        auto* e = control<QLineEdit>(name);
        e->setText(value);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &enter);
    };
    // Socket A is chosen so that row 2 of the Digole display is expected to read TUNER A.
    control<app::RadioGroup>("FplugChoiceRg")->setItemIndex(0);
    control<QLineEdit>("MskLNBOffset")->setText("00000000");
    type("mskSymbolRate", "01500");
    type("mskFrequency", "01180000");
    // Twenty update passes with the virtual clock moved between them; nothing else advances time
    // in this test.
    for (int n = 0; n < 20; ++n) {
        window->receiverGlue->tmrUpdateTimer();
        clock.advance(100'000);
    }
    const emu::DigoleModel& digole = *emu::chipAt<emu::DigoleModel>(**box, 0x4E);
    EXPECT_EQ(digole.rowText(2), "    TUNER A ");
    EXPECT_TRUE(digole.rowText(3).startsWith("Freq: 01180000"));
    EXPECT_TRUE(digole.rowText(4).startsWith("SR:  01500"));
    EXPECT_TRUE(digole.rowText(5).startsWith("RF level:-50dBm")) << digole.rowText(5).toStdString();
    EXPECT_TRUE(digole.rowText(6).startsWith("MER: ")) << digole.rowText(6).toStdString();
    // The trimmed row must be longer than the four letters of "MER:", so a value has to follow the
    // label.
    EXPECT_GT(digole.rowText(6).trimmed().size(), 4);
    const emu::OledModel& oled = *emu::chipAt<emu::OledModel>(**box, 0x78);
    digole.picture().save(picturePath("digole-retuned-board5.png"));
    oled.picture().save(picturePath("oled-retuned-board5.png"));
}
