/*
 * Installs the d2xx bridge. An empty box setting gives the libftdi back end; any other setting
 * gives the emulated box it describes, and if that box cannot be built the reason is passed back
 * in `error`.
 */
#include "app/box_selection.h"

#include "emulator/box_factory.h"
#include "platform/d2xx.h"

namespace app {

bool installBridge(const QString& boxSetting, QString& error) {
    if (boxSetting.isEmpty()) {
        d2xx::setBridge(d2xx::makeLibftdiBackend());
        return true;
    }
    std::string why;
    auto box = emu::makeEmulatedBoxFromSetting(boxSetting.toStdString(), why);
    if (!box) {
        error = QString::fromStdString(why);
        return false;
    }
    d2xx::setBridge(std::move(box));
    return true;
}

}  // namespace app
