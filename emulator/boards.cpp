/*
 * Builds the chips of an emulated box on its bus from the board type and the description's chip
 * keys. readChipKeys starts from the board's default ChipKeys and overwrites fields from the
 * description's extra map, stopping at the first bad value. checkChipKeys runs it only to
 * validate, while populateBoard uses the result. populateBoard attaches the displays first; on
 * boards with a demodulator it then adds a DemodulatorModel with its SignalModel, plus tuners and
 * LNAs behind the demodulator's repeater gate, and connects each tuner to the path it feeds. The
 * board-number switches (chipOf, quartzOf, feedsOf, demodulatorAddress) must agree on which boards
 * have which chips.
 */
#include "emulator/boards.h"

#include "emulator/display_models.h"
#include "emulator/signal_model.h"
#include "platform/clock.h"

#include <QDir>
#include <QSize>
#include <optional>
#include <sstream>

namespace emu {
namespace {

// Strips only spaces and tabs at both ends; an all-blank string becomes empty, which parseHex
// treats as a missing value.
std::string trimmed(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    const size_t e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

// Reads base-16 text into value only when the whole trimmed text is consumed and the result is at
// most max: "C8" with max 0xFF gives 200, "1C8" fails the range check and "C8z" fails the length
// check. Exceptions from stoul on non-numbers or overflow become false.
bool parseHex(const std::string& text, uint32_t max, uint32_t& value) {
    const std::string t = trimmed(text);
    if (t.empty())
        return false;
    try {
        size_t used = 0;
        const unsigned long v = std::stoul(t, &used, 16);
        if (used != t.size() || v > max)
            return false;
        value = static_cast<uint32_t>(v);
        return true;
    } catch (...) {
        return false;
    }
}

// Splits at commas and trims each piece, so "C8, CE" gives {"C8", "CE"}; an empty piece between
// two commas stays an empty string, which parseHex then refuses.
std::vector<std::string> items(const std::string& list) {
    std::vector<std::string> out;
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(trimmed(item));
    return out;
}

// The keys readChipKeys acts on. isChipKey checks against this list, so a new key must be added
// here and handled in readChipKeys.
constexpr const char* ChipKeyNames[] = {"demod_mid",         "demod_did", "demod_stuck", "tuner",           "lnas",
                                        "calibration_reads", "oled",      "digole",      "display_refusals"};

// "no", "yes" (320 x 240) or a size such as "128x64".
bool readDigoleKey(const std::string& value, std::optional<QSize>& size) {
    // "no" removes the display; "yes" leaves size as it was, which from defaultKeys is 320 x 240.
    if (value == "no") {
        size.reset();
        return true;
    }
    if (value == "yes")
        return true;
    // Without an 'x', h is empty and stoi throws, so a bare number is refused. Both sides must be
    // whole numbers from 8 to 1024: "128x64" gives 128 by 64, while "128x64px" fails the
    // used-length check.
    const size_t x = value.find('x');
    try {
        size_t usedW = 0, usedH = 0;
        const std::string w = value.substr(0, x), h = x == std::string::npos ? "" : value.substr(x + 1);
        const int width = std::stoi(w, &usedW), height = std::stoi(h, &usedH);
        if (usedW != w.size() || usedH != h.size() || width < 8 || height < 8 || width > 1024 || height > 1024)
            return false;
        size = QSize(width, height);
        return true;
    } catch (...) {
        return false;
    }
}

// The chip settings taken from a description; each default here is what a board gets for a key it
// does not name, and an empty mid or did means the chip's own identity.
struct ChipKeys {
    std::optional<uint8_t> mid, did;
    std::vector<std::pair<uint16_t, uint8_t>> stuck;
    bool tuner = true;
    std::vector<uint8_t> lnas;
    int calibrationReads = 2;
    bool oled = true;
    std::optional<QSize> digole = QSize(320, 240);
    uint32_t displayRefusals = 0;  // every how many bytes the displays refuse one (0: never)
};

// Only board 6 starts with LNAs (0xC8 and 0xCE); a "lnas" key replaces this list.
ChipKeys defaultKeys(int board) {
    ChipKeys keys;
    if (board == 6)
        keys.lnas = {0xC8, 0xCE};
    return keys;
}

// The extra map is iterated in key order, so when several keys are bad the error names the
// alphabetically first. A key sets its field even when its value is bad, but the function then
// returns false.
bool readChipKeys(const BoxDescription& d, ChipKeys& keys, std::string& error) {
    keys = defaultKeys(d.boardType);
    for (const auto& [key, value] : d.extra) {
        uint32_t v = 0;
        bool ok = true;
        if (key == "demod_mid" || key == "demod_did") {
            ok = parseHex(value, 0xFF, v);
            (key == "demod_mid" ? keys.mid : keys.did) = static_cast<uint8_t>(v);
        } else if (key == "demod_stuck") {
            // Each item is "register:byte", so "F536:FE" makes register 0xF536 read 0xFE; once one
            // item fails, ok stays false for the rest.
            for (const std::string& item : items(value)) {
                const size_t colon = item.find(':');
                uint32_t reg = 0, byte = 0;
                ok = ok && colon != std::string::npos && parseHex(item.substr(0, colon), 0xFFFF, reg) &&
                     parseHex(item.substr(colon + 1), 0xFF, byte);
                keys.stuck.emplace_back(static_cast<uint16_t>(reg), static_cast<uint8_t>(byte));
            }
        } else if (key == "tuner") {
            // "none" is the only accepted value, and it switches the tuners off.
            ok = value == "none";
            keys.tuner = false;
        } else if (key == "lnas") {
            // Clearing first lets "none" or a list replace the board's default LNAs; only 0xC8 and
            // 0xCE are accepted.
            keys.lnas.clear();
            if (value != "none") {
                for (const std::string& item : items(value)) {
                    ok = ok && parseHex(item, 0xFF, v) && (v == 0xC8 || v == 0xCE);
                    keys.lnas.push_back(static_cast<uint8_t>(v));
                }
            }
        } else if (key == "oled") {
            ok = value == "yes" || value == "no";
            keys.oled = value == "yes";
        } else if (key == "digole") {
            ok = readDigoleKey(value, keys.digole);
        } else if (key == "display_refusals") {
            try {
                size_t used = 0;
                const unsigned long every = std::stoul(value, &used);
                // n must run from 2 to 1,000,000; a bad value leaves displayRefusals at 0, meaning
                // no byte is refused.
                ok = used == value.size() && value[0] != '-' && every >= 2 && every <= 1'000'000;
                keys.displayRefusals = ok ? static_cast<uint32_t>(every) : 0;
            } catch (...) {
                ok = false;
            }
        } else if (key == "calibration_reads") {
            try {
                size_t used = 0;
                keys.calibrationReads = std::stoi(value, &used);
                // The whole value must be the number, and negative counts are refused.
                ok = used == value.size() && keys.calibrationReads >= 0;
            } catch (...) {
                ok = false;
            }
        } else {
            continue;  // not a chip key: the parser refuses those
        }
        if (!ok) {
            error = "bad value for " + key + ": " + value;
            return false;
        }
    }
    return true;
}

// Boards 5, 6 and 7 carry an STV0910, board 2 an STV0913 and every other number an STV0903,
// including numbers with no demodulator address, where the result goes unused.
DemodChip chipOf(int board) {
    switch (board) {
    case 2: return DemodChip::Stv0913;
    case 5:
    case 6:
    case 7: return DemodChip::Stv0910;
    default: return DemodChip::Stv0903;
    }
}

// Builds a tuner model from the given constructor arguments and sets how many reads its
// calibration takes; every case of populateBoard's tuner switch goes through here.
template <typename Model, typename... Args>
std::shared_ptr<Model> tuner(int calibrationReads, Args... args) {
    auto t = std::make_shared<Model>(args...);
    t->setCalibrationReads(calibrationReads);
    return t;
}

// The module's quartz, which drives the demodulator's PLL.
uint32_t quartzOf(int board) {
    // Board 3 runs at 27 MHz, boards 5 to 7 at 30 MHz and the rest at 16 MHz; the value is handed
    // to SignalModel.
    switch (board) {
    case 3: return 27'000'000;
    case 5:
    case 6:
    case 7: return 30'000'000;
    default: return 16'000'000;
    }
}

// Which tuner (and tuner unit) feeds each demodulator path: the STV0903 and STV0913 have one
// path; on boards 5 and 6 tuner 1 of the STV6120 feeds path 2 and tuner 2 path 1. On board 7
// both STV6111 feed path 2, the one tuned last is heard; path 1 is fed by none (the receiver
// holds it stopped).
struct PathFeed {
    int path;
    uint8_t tunerAddress;
    int unit;
};
// Paths and units count from 0, so {1, 0xC0, 0} is path 2 fed by tuner 1 at 0xC0. Each address
// here must match a tuner that populateBoard attaches for that board, because chipAt has to find
// it.
std::vector<PathFeed> feedsOf(int board) {
    switch (board) {
    case 5:
    case 6: return {{1, 0xC0, 0}, {0, 0xC0, 1}};
    case 7: return {{1, 0xC0, 0}, {1, 0xC6, 0}};
    default: return {{0, 0xC0, 0}};
    }
}

}  // namespace

// Boards 1, 2 and 4 share 0xD0; board 0 and unknown numbers get 0, which populateBoard takes to
// mean no demodulator.
uint8_t demodulatorAddress(int boardType) {
    switch (boardType) {
    case 1:
    case 2:
    case 4:
        return 0xD0;
    case 3:
        return 0xD4;
    case 5:
    case 6:
        return 0xD2;
    case 7:
        return 0xD6;
    default:
        return 0;
    }
}

// Linear comparison against ChipKeyNames; any other key returns false.
bool isChipKey(const std::string& key) {
    for (const char* name : ChipKeyNames)
        if (key == name)
            return true;
    return false;
}

// Parses into a throwaway ChipKeys only to validate; populateBoard reads the same keys again.
bool checkChipKeys(const BoxDescription& description, std::string& error) {
    ChipKeys keys;
    return readChipKeys(description, keys, error);
}

void populateBoard(EmulatedBox& box) {
    const int board = box.description().boardType;
    ChipKeys keys;
    std::string error;
    // A failed read falls back wholesale, so one bad key also drops every other chip key.
    if (!readChipKeys(box.description(), keys, error))
        keys = defaultKeys(board);  // a description that was not checked: the board's plain chips

    // The small displays sit on the bus directly, whatever module is plugged in.
    // $VARKENDALE_DISPLAY_PICTURES names a folder where they keep "oled.png" and "digole.png".
    const QString pictures = qEnvironmentVariable("VARKENDALE_DISPLAY_PICTURES");
    // With the variable unset or empty, each display gets an empty picture path.
    const auto picture = [&pictures](const char* name) {
        return pictures.isEmpty() ? QString() : QDir(pictures).filePath(QString::fromLatin1(name));
    };
    // The displays are attached before the demodulator check, so a board without a demodulator
    // still has them.
    if (keys.oled) {
        auto oled = std::make_shared<OledModel>();
        oled->setPictureFile(picture("oled.png"));
        oled->refuseOneByteIn(keys.displayRefusals);
        box.bus().attach(OledBusAddress, oled);
    }
    if (keys.digole) {
        auto digole = std::make_shared<DigoleModel>(keys.digole->width(), keys.digole->height());
        digole->setPictureFile(picture("digole.png"));
        digole->refuseOneByteIn(keys.displayRefusals);
        box.bus().attach(DigoleBusAddress, digole);
    }

    const uint8_t demodAddress = demodulatorAddress(board);
    // Board 0 or an unknown number stops here with only the displays.
    if (demodAddress == 0)
        return;

    const DemodChip chip = chipOf(board);
    auto demod = std::make_shared<DemodulatorModel>(chip, &box.engine());
    const auto& d = box.description();
    // The signal model starts at the current clock time with the description's carriers and
    // schedule, and the demodulator holds it through setSignal.
    auto signal = std::make_shared<SignalModel>(chip, board, quartzOf(board), d.carriers, d.schedule,
                                                platform::clock().nowMicroseconds());
    demod->setSignal(signal);
    // The identity keys override the chip's defaults only when they are present.
    demod->setIdentity(keys.mid.value_or(defaultMid(chip)), keys.did.value_or(defaultDid(chip)));
    for (const auto& [reg, value] : keys.stuck)
        demod->setStuck(reg, value);
    box.bus().attach(demodAddress, demod);

    // The repeater (I2CRPT bit 7) opens the secondary bus of the tuners and LNAs.
    auto gate = [d = demod.get()] { return d->repeaterOpen(); };
    // With tuner = none, no tuner is attached and no signal path is connected, yet the LNAs below
    // are still attached behind the gate.
    if (keys.tuner) {
        switch (board) {
        case 2:
            box.bus().attach(0xC0, tuner<Stv6111Model>(keys.calibrationReads, 16000u, 'A'), gate);
            break;
        case 3:
            box.bus().attach(0xC0, tuner<Stb6100Model>(keys.calibrationReads), gate);
            break;
        case 5:
        case 6:
            box.bus().attach(0xC0, tuner<Stv6120Model>(keys.calibrationReads), gate);
            break;
        case 7:
            box.bus().attach(0xC0, tuner<Stv6111Model>(keys.calibrationReads, 15000u, 'A'), gate);
            box.bus().attach(0xC6, tuner<Stv6111Model>(keys.calibrationReads, 15000u, 'B'), gate);
            break;
        default:
            box.bus().attach(0xC0, tuner<Stv6110Model>(keys.calibrationReads), gate);
            break;
        }
        // Connects each demodulator path to its tuner unit and makes every tuner change report the
        // current time to the shared signal model.
        for (const PathFeed& feed : feedsOf(board)) {
            auto* t = chipAt<TunerModel>(box, feed.tunerAddress);
            signal->connect(feed.path, t, feed.unit);
            t->setChangeListener([signal] { signal->tunerChanged(platform::clock().nowMicroseconds()); });
        }
    }
    for (uint8_t address : keys.lnas)
        box.bus().attach(address, std::make_shared<LnaModel>(), gate);
}

// For a board without a demodulator this looks up address 0; dynamic_cast gives null when whatever
// sits there is not a DemodulatorModel.
DemodulatorModel* demodulatorOf(EmulatedBox& box) {
    return chipAt<DemodulatorModel>(box, demodulatorAddress(box.description().boardType));
}

}  // namespace emu
