#pragma once
// Chooses the bridge back end: a real box through libftdi, or the emulated box that
// VARKENDALE_BOX names ("emulated" or the path of a box description).

#include <QString>

namespace app {

// Installs the back end; false with `error` set when the box description cannot be used.
bool installBridge(const QString& boxSetting, QString& error);

}  // namespace app
