#pragma once
// What the window shows of the module found: the memo line, the module and model names,
// the splash text, the front-end controls that go with its tuner.

#include "hardware/model_flags.h"

#include <QString>
#include <optional>
#include <string>

namespace receiver {

// The place where the boards' schematics are published, shown in the splash text.
inline const QString SchematicAddress = QStringLiteral("https://varkendale.example/schematics");

struct ModuleTexts {
    std::optional<QString> memoLine;
    std::optional<QString> nimName;    // NimNameTxt (unchanged when empty)
    std::optional<QString> modelName;  // VarkendalerNameTxt
    QString splash;
    // Board 5: the LNB voltage group's enabled state; the Express bridge also disables the 22 kHz group.
    std::optional<bool> lnbGroupEnabled;
    bool toneGroupDisabled = false;
};

// By board type, model flags and the description of the last device listed.
ModuleTexts moduleTexts(uint8_t board, const hw::ModelFlags& flags, const std::string& description);

// The tuner's controls as the start-up and the module reset prepare them.
struct FrontEndLayout {
    int gainMin = 0;
    int gainMax = 8;
    int gainPosition = 0;
    int bandwidthMax = 31;  // the tuner bandwidth slider's top step
    std::optional<QString> pushPullCaption;
    bool pushPullChecked = false;  // ticked (board 3); otherwise left as it is
    int agc1RefPosition = 44;      // start-up only
    bool oscilloScaleChecked = true;  // start-up only
};
// None where no module was identified (board type 0): the controls stay as they are.
std::optional<FrontEndLayout> frontEndLayout(uint8_t board);

}  // namespace receiver
