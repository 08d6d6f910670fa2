/*
 * Recognises the receiver model from bits 2 and 3 of the ACBUS byte and the device description's
 * prefix, reading ADBUS only for a Pro; modelLogLine names the highest of the resulting flags.
 */
#include "hardware/model_flags.h"

namespace hw {

ModelFlags recogniseModel(uint8_t acbus, const std::string& description, const std::function<uint8_t()>& readAdbus) {
    ModelFlags f;
    const bool bit2 = (acbus & 0x04) != 0;
    const bool bit3 = (acbus & 0x08) != 0;
    f.plus = bit2 && !bit3;
    f.named = bit2 && description.rfind("Varkendaler", 0) == 0;
    f.pro = !bit2 && description.rfind("Varkendaler_Pro", 0) == 0;
    // Pro2 when ADBUS bit 7 is low; with no reader it stays false.
    if (f.pro && readAdbus)
        f.pro2 = (readAdbus() & 0x80) == 0;
    return f;
}

// Checked in this order because flags overlap: pro2 implies pro, and plus and named can both be
// set.
const char* modelLogLine(const ModelFlags& f) {
    if (f.pro2)
        return "                     VarkendalerPro2 detected";
    if (f.pro)
        return "                     VarkendalerPro detected";
    if (f.plus)
        return "                        Varkendaler+ detected";
    if (f.named)
        return "                        Varkendaler detected";
    return "                     Varkendaler basic detected";
}

}  // namespace hw
