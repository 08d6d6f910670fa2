// The main window built from the control inventory: every control under its name with its
// defaults in the window dump, the panels at their design places, handlers run by changes made
// from code, the LEDs the stream layer drives, the dump file itself.

#include "app/control_factory.h"
#include "app/control_inventory.h"
#include "app/control_widgets.h"
#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "app/ui_dump.h"
#include "controls/flat_check_box.h"
#include "controls/gradient_button.h"
#include "controls/led.h"
#include "controls/rocker_switch.h"
#include "emulator/box_factory.h"
#include "hardware/chip_state.h"
#include "platform/clock.h"
#include "support/installed_box.h"
#include "support/recording_notifier.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using app::ControlKind;

namespace {

QJsonObject dumpOf(const TfrmMain& window) {
    // Builds the JSON dump from the window and its own dump state.
    return app::buildUiDump(window, window.dumpState()).object();
}

QJsonObject controlIn(const QJsonObject& dump, const std::string& name) {
    // A name missing from the dump gives an empty object, which the first test uses to detect a
    // control that is not in the dump.
    return dump["controls"].toObject()[QString::fromStdString(name)].toObject();
}

}  // namespace

TEST(MainWindow, EveryInventoryControlInTheDumpWithItsDefaults) {
    TfrmMain window;
    window.show();
    const QJsonObject dump = dumpOf(window);
    // Each inventory entry must be in the dump with its kind, panel and default state. Values the
    // inventory leaves out fall back to -1 for an item index, unchecked, a position at min or 0
    // with a max of 10, a tag of 0, and an interval of 1000 with the timer stopped.
    for (const app::ControlSpec& spec : app::builtInControlInventory().controls()) {
        SCOPED_TRACE(spec.name);
        const QJsonObject c = controlIn(dump, spec.name);
        ASSERT_FALSE(c.isEmpty());
        EXPECT_EQ(c["kind"].toString().toStdString(), app::kindName(spec.kind));
        EXPECT_EQ(c["panel"].toString().toStdString(), spec.parent);
        // The window's own entry is left out of the hidden check, and of the colour check below.
        if (spec.hidden && spec.name != "frmMain") {
            EXPECT_EQ(c["hidden"].toBool(), *spec.hidden);
        }
        if (spec.enabled) {
            EXPECT_EQ(c["enabled"].toBool(), *spec.enabled);
        }
        const QString caption = QString::fromStdString(spec.caption);
        const QString deflt = QString::fromStdString(spec.defaultValue);
        const auto number = spec.defaultNumber();
        const QJsonObject value = c["value"].toObject();
        switch (spec.kind) {
        case ControlKind::RadioGroup:
            EXPECT_EQ(value["item_index"].toInt(), number.value_or(-1));
            EXPECT_EQ(c["caption"].toString(), caption);
            EXPECT_EQ(c["items"].toArray().size(), qsizetype(spec.items.size()));
            break;
        case ControlKind::CheckBox:
        case ControlKind::FlatCheckBox:
        case ControlKind::RockerSwitch:
            EXPECT_EQ(value["checked"].toBool(), number.value_or(0) != 0);
            EXPECT_EQ(c["caption"].toString(), caption);
            break;
        case ControlKind::TrackBar:
            EXPECT_EQ(value["position"].toInt(), number.value_or(spec.min.value_or(0)));
            EXPECT_EQ(value["min"].toInt(), spec.min.value_or(0));
            EXPECT_EQ(value["max"].toInt(), spec.max.value_or(10));
            break;
        case ControlKind::Edit:
        case ControlKind::MaskEdit:
            EXPECT_EQ(c["text"].toString(), deflt);
            break;
        case ControlKind::StaticText:
            // A static text shows its caption, or its default value when it has no caption.
            EXPECT_EQ(c["text"].toString(), caption.isEmpty() ? deflt : caption);
            break;
        case ControlKind::GradientButton:
            // A gradient button with no caption shows its first item.
            EXPECT_EQ(c["caption"].toString(),
                      caption.isEmpty() && !spec.items.empty() ? QString::fromStdString(spec.items[0]) : caption);
            break;
        case ControlKind::ImageButton:
            EXPECT_EQ(value["tag"].toInt(), number.value_or(0));
            break;
        case ControlKind::Timer:
            EXPECT_EQ(value["interval"].toInt(), number.value_or(1000));
            EXPECT_FALSE(value["active"].toBool());
            break;
        default:
            break;
        }
        // Colours the inventory gives are the ones shown.
        if (auto rgb = spec.colour("color"); rgb && spec.name != "frmMain" && c.contains("colours")) {
            // An inventory colour may appear as either the colour or the background. Both sides
            // are compared as uppercase #RRGGBB text from QColor::name.
            const QJsonObject colours = c["colours"].toObject();
            const QString expected = QColor::fromRgb(*rgb).name().toUpper();
            EXPECT_TRUE(colours["color"].toString() == expected || colours["background"].toString() == expected);
        }
    }
    // The window starts in display mode 0, with zoom x1, automatic format and expert mode off.
    const QJsonObject state = dump["window"].toObject();
    EXPECT_EQ(state["display_mode"].toInt(), 0);
    EXPECT_EQ(state["zoom"].toString(), "x1");
    EXPECT_EQ(state["format"].toString(), "auto");
    EXPECT_FALSE(state["expert"].toBool());
}

TEST(MainWindow, LargePanelsAtTheirDesignPlaces) {
    TfrmMain window;
    window.show();
    const QJsonObject dump = dumpOf(window);
    const struct {
        const char* name;
        int x, y, w, h;
        bool visible;
    } cases[] = {
        {"PanelCommandesTuner", 0, 0, 170, 566, true}, {"PanelReglages", 170, 0, 720, 566, false},
        {"PanelDecodage", 890, 0, 180, 566, true},     {"PanelInstruments", 0, 566, 890, 164, true},
        {"PanelQuit", 890, 566, 180, 164, true},       {"PanelMemo1", -1, -1, -1, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QJsonObject control = controlIn(dump, c.name);
        EXPECT_EQ(control["visible"].toBool(), c.visible);
        if (c.x < 0)
            continue;
        const QJsonObject g = control["geometry"].toObject();
        EXPECT_EQ(QRect(g["x"].toInt(), g["y"].toInt(), g["width"].toInt(), g["height"].toInt()),
                  QRect(c.x, c.y, c.w, c.h));
    }
    // Every shown control of a fixed panel lies inside it.
    for (const QString panel : {"PanelCommandesTuner", "PanelReglages", "PanelDecodage", "PanelInstruments", "PanelQuit",
                                "TracePanel", "STV0910Panel", "PanelMemo1", "LicensePanel", "ExtraPanel", "OscarPanel",
                                "StationsPanel", "PanelDebug", "DVB_S2_Panel", "PanelPhoto"}) {
        // Only direct children that are shown and have a name must fit inside the panel's
        // rectangle; unnamed or hidden widgets are skipped.
        auto* p = window.control<QWidget>(panel);
        for (QWidget* child : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (child->isHidden() || child->objectName().isEmpty())
                continue;
            EXPECT_TRUE(p->rect().contains(child->geometry())) << child->objectName().toStdString() << " outside " << panel.toStdString();
        }
    }
}

TEST(MainWindow, ChangesFromCodeRunTheHandlers) {
    TfrmMain window;
    int runs = 0;
    const auto count = [&runs] { ++runs; };
    auto* group = window.control<app::RadioGroup>("RgFormat");
    auto* box = window.control<QCheckBox>("WarmScanCheck");
    auto* flat = window.control<ctl::TzcCheckBox>("LowSRcheck");
    auto* rocker = window.control<ctl::TzcLightOnOff>("TScroiseBtn");
    auto* image = window.control<app::ImageButton>("WebOnOffBtn");
    auto* slider = window.control<QSlider>("OffsetFreqBar");
    for (QObject* o : std::initializer_list<QObject*>{group, box, flat, rocker, image, slider})
        ASSERT_TRUE(app::onControlChange(o, count));
    group->setItemIndex(1);
    box->setChecked(true);
    flat->SetChecked(true);
    rocker->SetSwitchOn(true);
    image->setTag(1);
    slider->setValue(100);
    // Each change from code runs its handler once, so the six changes give six runs.
    EXPECT_EQ(runs, 6);
    // Setting the state it already has runs nothing.
    group->setItemIndex(1);
    box->setChecked(true);
    flat->SetChecked(true);
    rocker->SetSwitchOn(true);
    image->setTag(1);
    EXPECT_EQ(runs, 6);
    // A handler added later runs after the first.
    QStringList order;
    app::onControlChange(flat, [&] { order << "second"; });
    // The new OnClick records "first" and then calls whatever OnClick held before. The expected
    // order shows that the handler added through onControlChange runs after it.
    flat->OnClick = [&order, before = flat->OnClick] { order << "first"; if (before) before(); };
    flat->SetChecked(false);
    EXPECT_EQ(order, (QStringList{"first", "second"}));
    // A static text has no change to hook, so onControlChange refuses it.
    EXPECT_FALSE(app::onControlChange(window.control<QObject>("StaticText3"), count));
}

TEST(MainWindow, StreamLedsAndInfoPanel) {
    TfrmMain window;
    window.show();
    window.setGraphLed(true);
    window.setRecordLed(true);
    // Marking TS data as lost turns the TS data status LED red.
    window.showTsDataLost();
    QJsonObject dump = dumpOf(window);
    EXPECT_TRUE(controlIn(dump, "LedGraphe")["value"].toObject()["lit"].toBool());
    EXPECT_TRUE(controlIn(dump, "LedRecord")["value"].toObject()["lit"].toBool());
    EXPECT_FALSE(controlIn(dump, "LedUDP")["value"].toObject()["lit"].toBool());
    EXPECT_EQ(controlIn(dump, "zLedTSdataStatus")["value"].toObject()["led_colour"].toInt(), int(ctl::lctRed));
    // One captured block is counted before the analysis timer is switched on, and the dump then
    // reports the timer as active.
    window.streamState.AnalysisCount.store(1);  // a block captured
    window.setAnalysisTimerEnabled(true);
    window.memo1Line("a line");
    dump = dumpOf(window);
    EXPECT_TRUE(controlIn(dump, "TmrAnalyseDVB")["value"].toObject()["active"].toBool());
    EXPECT_EQ(controlIn(dump, "Memo1")["text"].toString(), "a line");

    // "info" shows the log left of the decoding panel; "License" swaps it for the licence text.
    window.PanelDecodage->CheckInfo()->SetChecked(true);
    // The memo panel is placed 2 pixels left of the decoding panel and 71 pixels below its top.
    // The licence panel takes its place while it is open and gives it back when closed.
    EXPECT_TRUE(window.PanelMemo1->isVisible());
    EXPECT_EQ(window.PanelMemo1->geometry().right(), window.PanelDecodage->x() - 2);
    EXPECT_EQ(window.PanelMemo1->y(), window.PanelDecodage->y() + 71);
    window.control<ctl::TzGradBtn>("SeeLicenseBtn")->Click();
    EXPECT_FALSE(window.PanelMemo1->isVisible());
    EXPECT_TRUE(window.LicensePanel->isVisible());
    window.control<ctl::TzGradBtn>("LicenseCloseBtn")->Click();
    EXPECT_TRUE(window.PanelMemo1->isVisible());
    EXPECT_FALSE(window.LicensePanel->isVisible());
    window.PanelDecodage->CheckInfo()->SetChecked(false);
    EXPECT_FALSE(window.PanelMemo1->isVisible());
}

TEST(MainWindow, ExpertSwitchShowsTheSettingsPanel) {
    TfrmMain window;
    window.show();
    // A tag of 1 on the expert image button shows the settings panel and sets expert mode in the
    // dump.
    window.PanelQuit->ExpertOnOff()->setTag(1);
    const QJsonObject dump = dumpOf(window);
    EXPECT_TRUE(controlIn(dump, "PanelReglages")["visible"].toBool());
    EXPECT_TRUE(dump["window"].toObject()["expert"].toBool());
    // The picture sits inside the video frame of the settings panel.
    const QJsonObject video = controlIn(dump, "pnlVideo")["in_window"].toObject();
    const QJsonObject frame = controlIn(dump, "CadreEcran")["in_window"].toObject();
    // Both rectangles are in window coordinates, so the frame containing the video can be compared
    // directly.
    const QRect v(video["x"].toInt(), video["y"].toInt(), video["width"].toInt(), video["height"].toInt());
    const QRect f(frame["x"].toInt(), frame["y"].toInt(), frame["width"].toInt(), frame["height"].toInt());
    EXPECT_TRUE(f.contains(v)) << v.x() << "," << v.y() << " " << v.width() << "x" << v.height();
}

TEST(MainWindow, ModuleNamesAfterStartup) {
    platform::VirtualClock clock;
    platform::ScopedClock useClock(clock);
    testsupport::ScopedNotifier notifier;
    std::string error;
    auto made = emu::makeEmulatedBoxFromSetting("emulated", error);
    ASSERT_TRUE(made) << error;
    // Unlike the fixture file, this test uses a box built from the "emulated" setting, with
    // FtErrors::Shown.
    testsupport::InstalledBox box(std::move(made), testsupport::InstalledBox::FtErrors::Shown);
    {
        TfrmMain window;
        ASSERT_TRUE(window.FormCreate({}));
        const QJsonObject dump = dumpOf(window);
        EXPECT_EQ(controlIn(dump, "NimNameTxt")["text"].toString(), "Serit FTS-4335");
        EXPECT_FALSE(controlIn(dump, "VarkendalerNameTxt")["text"].toString().isEmpty());
        EXPECT_EQ(controlIn(dump, "RgLNB")["value"].toObject()["item_index"].toInt(), 0);
        // The front end's controls as the start-up prepared and set them.
        const auto layout = receiver::frontEndLayout(window.chips.BoardType);
        ASSERT_TRUE(layout);
        const QJsonObject gain = controlIn(dump, "TbarBaseBandGain")["value"].toObject();
        EXPECT_EQ(gain["min"].toInt(), layout->gainMin);
        EXPECT_EQ(gain["max"].toInt(), layout->gainMax);
        EXPECT_EQ(controlIn(dump, "AGC1RefBar")["value"].toObject()["position"].toInt(), layout->agc1RefPosition);
        EXPECT_EQ(controlIn(dump, "CBoxOscilloScale")["value"].toObject()["checked"].toBool(),
                  layout->oscilloScaleChecked);
        EXPECT_FALSE(controlIn(dump, "BandWidthTxt")["text"].toString().isEmpty());
        EXPECT_TRUE(controlIn(dump, "Path1")["value"].toObject()["checked"].toBool());
        EXPECT_EQ(controlIn(dump, "RFinputPath2Rg")["value"].toObject()["item_index"].toInt(), 1);
    }
}

TEST(UiDump, WrittenWholeUnderItsName) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ui.json");
    QWidget window;
    auto* label = new QLabel("text", &window);
    label->setObjectName("Label1");
    label->setProperty(app::KindProperty, "label");
    auto* unmarked = new QLabel("not a control", &window);
    unmarked->setObjectName("Other");
    // The writer builds its dump through the callback; the first two fields of the state come back
    // as display_mode and zoom.
    app::UiDumpWriter writer(path, [&window] { return app::buildUiDump(window, {2, "maxi", "16/9", false}); });
    writer.writeNow();
    // After the write the folder holds only ui.json, with no other file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"ui.json"});
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject dump = QJsonDocument::fromJson(file.readAll()).object();
    // Only widgets marked with KindProperty are dumped, so the unmarked label is absent.
    EXPECT_EQ(dump["controls"].toObject().keys(), QStringList{"Label1"});
    EXPECT_EQ(dump["controls"].toObject()["Label1"].toObject()["text"].toString(), "text");
    EXPECT_EQ(dump["window"].toObject()["display_mode"].toInt(), 2);
    EXPECT_EQ(dump["window"].toObject()["zoom"].toString(), "maxi");
    // A folder that cannot be written to gives no dump and no failure of the program.
    EXPECT_FALSE(app::writeUiDump(dir.filePath("missing/ui.json"), QJsonDocument()));
}
