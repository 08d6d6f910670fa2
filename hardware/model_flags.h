#pragma once
// The receiver model, recognised once at start-up from channel A's pins and the bridge's
// device description (kept as ChipState's ModelPlus, ModelNamed, ModelPro and ModelPro2).

#include <cstdint>
#include <functional>
#include <string>

namespace hw {

struct ModelFlags {
    bool plus = false;
    bool named = false;
    bool pro = false;
    bool pro2 = false;
};

// From the ACBUS byte and the description of the last device listed; the ADBUS byte is read
// only for a Pro bridge.
ModelFlags recogniseModel(uint8_t acbus, const std::string& description, const std::function<uint8_t()>& readAdbus);

// The log line of the recognised model, with its leading spaces.
const char* modelLogLine(const ModelFlags& flags);

}  // namespace hw
