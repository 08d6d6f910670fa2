#pragma once
// The register dump: every demodulator register of the chip's name map and the tuner
// registers, appended as readable lines to text files named by the board type.

#include "hardware/chip_state.h"
#include "receiver/module_bringup.h"

#include <QByteArray>
#include <QString>
#include <string_view>

namespace receiver {

// Appends the dump to the board's two files in `directory`. A file that cannot be opened
// is logged and left out.
void DumpAllRegisters(hw::ChipState& chips, const QString& directory, const LogSink& log);

// One line of each file, without its line end, in the 8-bit code page.
QByteArray demodDumpLine(int number, uint16_t address, uint8_t value, std::string_view name);
// `socket`: "" on a single-tuner board, "A" or "B" on board 7.
QByteArray tunerDumpLine(int number, uint8_t value, const QString& socket);

}  // namespace receiver
