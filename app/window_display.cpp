// The window's layout for its display mode, zoom, format and expert switch, and its state for the dump.

#include "app/main_window.h"
#include "app/panels/main_panels.h"
#include "app/panels/movable_panels.h"
#include "stream/video_panel.h"

namespace {

// The design client area the panels are placed in.
constexpr QSize DesignClient(1071, 731);

}  // namespace

// The design layout of the normal window and of the expert switch. The display modes, zoom and
// picture format take their geometry from the layout computation when it is applied here.
void TfrmMain::SetAffichage() {
    const bool expert = PanelQuit->ExpertOnOff()->isOn();
    PanelCommandesTuner->setGeometry(0, 0, 170, 566);
    PanelReglages->setGeometry(170, 0, 720, 566);
    PanelDecodage->setGeometry(890, 0, 180, 566);
    PanelInstruments->setGeometry(0, 566, 890, 164);
    PanelQuit->setGeometry(890, 566, 180, 164);
    PanelReglages->setVisible(expert);
    if (expert) {
        QWidget* frame = PanelReglages->CadreEcran();
        const int height = frame->height() - 5;
        const int width = (720 * height + 270) / 540;
        pnlVideo->setGeometry(170 + frame->x() + (frame->width() - width) / 2, frame->y() + 1, width, height);
    } else {
        pnlVideo->setGeometry(170, 13, 720, 540);
    }
    pnlVideo->raise();
    for (QWidget* w : {static_cast<QWidget*>(PanelMemo1), static_cast<QWidget*>(LicensePanel),
                       static_cast<QWidget*>(ExtraPanel), static_cast<QWidget*>(OscarPanel)})
        w->raise();
    client_->setMinimumSize(DesignClient);
    resize(DesignClient);
}

app::WindowDumpState TfrmMain::dumpState() const {
    app::WindowDumpState state;
    state.displayMode = DisplayMode;
    const auto itemText = [](app::RadioGroup* group) {
        const QStringList items = group->items();
        const int i = group->itemIndex();
        return i >= 0 && i < items.size() ? items[i] : QString();
    };
    state.zoom = itemText(PanelDecodage->RgAffichage());
    state.format = itemText(PanelDecodage->RgFormat());
    state.expert = PanelQuit->ExpertOnOff()->isOn();
    return state;
}

