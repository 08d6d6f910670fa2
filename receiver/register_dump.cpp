/*
 * Writes the register dump. DumpAllRegisters opens the board's demodulator dump file and its tuner
 * dump file for appending, fills each one and ends each with an empty line. The demodulator part
 * walks the board's register map in batches of ReadBatch. When a batch fails it falls back to one
 * read per register, and only registers actually read get a numbered line. The tuner part reads
 * each tuner of the board through its TunerRegisterBlock. All lines come from demodDumpLine and
 * tunerDumpLine as Latin-1 bytes.
 */
#include "receiver/register_dump.h"

#include "hardware/boards.h"
#include "hardware/register_io.h"
#include "receiver/tuner_registers.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <vector>

namespace receiver {
namespace {

// Lines end in CR LF; each dump ends with an empty line.
void writeLine(QFile& file, const QByteArray& line = {}) { file.write(line + "\r\n"); }
// Registers read in one USB round trip.
constexpr size_t ReadBatch = 48;

// Opens a dump file for appending (made when missing); null (after a log line) when it cannot be.
std::unique_ptr<QFile> openDumpFile(const QString& directory, const char* name, const LogSink& log) {
    auto file = std::make_unique<QFile>(QDir(directory).filePath(QString::fromLatin1(name)));
    // Append keeps the earlier dumps in the file, so each call adds one more dump after them.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
        log(QStringLiteral("Register dump: cannot write ") + file->fileName());
        return nullptr;
    }
    return file;
}

// The map's registers, read in batches; a batch that fails is read again one register at a
// time, so that only the registers that cannot be read are left out.
void dumpDemodulator(hw::ChipState& chips, std::span<const hw::RegisterContent> map, QFile& file) {
    // The running number covers the whole map, not each batch. It rises only for registers
    // written, so a register that cannot be read leaves no gap in the numbers.
    int number = 0;
    for (size_t first = 0; first < map.size(); first += ReadBatch) {
        // The last batch takes what is left: a map of 100 registers is read as 48, 48 and 4.
        const auto part = map.subspan(first, std::min(ReadBatch, map.size() - first));
        std::vector<uint16_t> addresses;
        for (const auto& e : part)
            addresses.push_back(e.Address);
        std::vector<uint8_t> values(part.size());
        // Each register counts as read unless the batch read failed and its own single read then
        // failed too.
        std::vector<bool> read(part.size(), true);
        if (!hw::ReadDemodRegisters(chips.link, chips.DemodAddress, addresses, values))
            for (size_t k = 0; k < part.size(); ++k)
                read[k] = hw::ReadDemodRegister(chips.link, chips.DemodAddress, addresses[k], values[k]);
        for (size_t k = 0; k < part.size(); ++k)
            if (read[k])
                writeLine(file, demodDumpLine(++number, part[k].Address, values[k], part[k].Name));
    }
}

void dumpTuners(hw::ChipState& chips, QFile& file) {
    const hw::BoardFacts& board = chips.board();
    const TunerRegisterBlock* block = tunerRegisterBlock(board.tuner);
    if (!block || !block->inDumpFile)
        return;
    // A second tuner address of 0 means a single tuner. With two tuners, each line carries the
    // socket letter A or B.
    const bool twoTuners = board.tuners[1] != 0;
    for (int t = 0; t < (twoTuners ? 2 : 1); ++t) {
        const QString socket = twoTuners ? QString(QChar('A' + t)) : QString();
        std::vector<uint8_t> values;
        // After a failed read, the failure line is written only where the block asks for one, and
        // the loop goes on with the next tuner.
        if (!block->read(chips, board.tuners[t], values)) {
            if (block->failureLine)
                writeLine(file, (socket.isEmpty() ? QStringLiteral("lecture tuner ratée")
                                                  : QStringLiteral("lecture tuner %1 ratée").arg(socket))
                                    .toLatin1());
            continue;
        }
        for (size_t k = 0; k < values.size(); ++k)
            writeLine(file, tunerDumpLine(int(k), values[k], socket));
    }
}

}  // namespace

QByteArray demodDumpLine(int number, uint16_t address, uint8_t value, std::string_view name) {
    // Number and value are zero-padded to two digits and the address is in hexadecimal. The
    // register's name is appended as raw bytes after the Latin-1 text.
    return QString::asprintf("%3.2d -  registre n\u00b0 $%X   = $%2.2X  ", number, address, value).toLatin1() +
           QByteArray(name.data(), qsizetype(name.size()));
}

QByteArray tunerDumpLine(int number, uint8_t value, const QString& socket) {
    // An empty socket gives a single space before "="; otherwise the socket letter and a space.
    return QString::asprintf("valeur du registre n\u00b0 %2.2d %s= ($%2.2X).", number,
                             socket.isEmpty() ? " " : qPrintable(socket + ' '), value)
        .toLatin1();
}

void DumpAllRegisters(hw::ChipState& chips, const QString& directory, const LogSink& log) {
    const hw::BoardFacts& board = chips.board();
    // A board without demodulator operations gets no dump at all, not even the tuner file.
    if (!board.demodOps)
        return;
    if (auto file = openDumpFile(directory, board.demodOps->dumpFile, log)) {
        dumpDemodulator(chips, board.registerMap, *file);
        writeLine(*file);
    }
    // The demodulator file has already been written when a board without a tuner dump file returns
    // here.
    if (!board.tunerDumpFile)
        return;
    if (auto file = openDumpFile(directory, board.tunerDumpFile, log)) {
        dumpTuners(chips, *file);
        writeLine(*file);
    }
}

}  // namespace receiver
