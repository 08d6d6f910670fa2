// The tuner's frequency read-back, the tuner register texts, and the LNA read-outs on the boards that carry each tuner, and the register dump files.

#include "bringup_fixture.h"
#include "hardware/register_io.h"
#include "hardware/register_maps.h"
#include "receiver/register_dump.h"
#include "receiver/lna_readouts.h"
#include "receiver/tuner_controls.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace receiver;

namespace {

using TunerReadoutsTest = StartedBoardTest;

// Returns a dump file's lines without their line ends, checking that each one ended in CR LF. A
// file that cannot be opened gives an empty list, which the callers' size assertions then reject.
QList<QByteArray> fileLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = f.readAll().split('\n');
    // Splitting on '\n' leaves one empty element after the final line end, and an empty file gives
    // a single empty element; dropping it leaves the real lines, or none.
    lines.removeLast();  // after the last line end
    for (QByteArray& l : lines) {
        EXPECT_TRUE(l.endsWith('\r')) << l.constData();
        // The last byte is chopped even when the '\r' check above failed, so a wrong line still
        // shows up in the later comparisons.
        l.chop(1);
    }
    return lines;
}

}  // namespace

// Each box reads the tuner frequency once while the tuner answers, then again after silencing it.
// Board 7 is read on socket B, whose tuner answers at 0xC6, so that is the address silenced there.
TEST_F(TunerReadoutsTest, FrequencyReadBackPerTuner) {
    const struct {
        const char* box;
        bool socketB;
        uint8_t silenced;  // a tuner that stops answering afterwards
    } cases[] = {{"board1.box", false, 0xC0}, {"board2.box", false, 0xC0}, {"board3.box", false, 0xC0},
                 {"board5.box", false, 0xC0}, {"board7.box", true, 0xC6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        startBoard(c.box);
        TunerFrequencyTexts t = showTunerFrequency(chips(), rx, c.socketB);
        ASSERT_TRUE(t.FreqMiseTxt);
        // 99'999 is the value rx.TunerFreqRead holds after a failed read, as the second half of
        // this loop checks.
        EXPECT_NE(rx.TunerFreqRead, 99'999u);
        // Shown as read, or "????????" while the STV6120's VCO is not locked.
        if (*t.FreqMiseTxt != "????????") {
            EXPECT_EQ(*t.FreqMiseTxt, QString::number(rx.TunerFreqRead) + " kHz");
        }
        // Only board 5 produces the second frequency text.
        EXPECT_EQ(t.Freq2MiseTxt.has_value(), std::string(c.box) == "board5.box");

        box->bus().setSilenced(c.silenced, true);
        t = showTunerFrequency(chips(), rx, c.socketB);
        // A silent tuner gives no text at all rather than a placeholder.
        EXPECT_FALSE(t.FreqMiseTxt);
        EXPECT_EQ(rx.TunerFreqRead, 99'999u);
    }
}

// The column values counts the " - " separators, one per register value. dollar says whether every
// value carries a '$', and et says whether " et " joins two halves.
TEST_F(TunerReadoutsTest, TunerRegisterTexts) {
    const struct {
        const char* box;
        int values;
        bool dollar;
        bool et;
    } cases[] = {{"board1.box", 8, false, false}, {"board2.box", 11, false, true}, {"board3.box", 12, true, false},
                 {"board5.box", 25, false, false}, {"board7.box", 22, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        startBoard(c.box);
        const QString text = tunerRegisterText(chips(), log);
        EXPECT_EQ(text.count(" - "), c.values);
        EXPECT_EQ(text.count('$'), c.dollar ? c.values : 0);
        EXPECT_EQ(text.contains(" et "), c.et);
        // The pattern matches any token holding a lower-case a-f letter right before " - ", so no
        // value may be printed in lower-case hex.
        EXPECT_FALSE(text.contains(QRegularExpression("[0-9a-f]*[a-f][0-9a-f]* - "))) << text.toStdString();
        EXPECT_TRUE(memo.isEmpty());
    }
    // A silent STB6100 gives an empty text and exactly one log line.
    startBoard("board3.box");
    box->bus().setSilenced(0xC0, true);
    EXPECT_TRUE(tunerRegisterText(chips(), log).isEmpty());
    EXPECT_EQ(memo, QStringList{"pb lecture registres du STB6100"});
}

TEST_F(TunerReadoutsTest, LnaReadings) {
    startBoard("board6.box");
    // The second argument asks for the register lists. Each register text is '$' plus two
    // upper-case hex digits, and the gain text ends in " dB".
    LnaReadings r = ReadLNAregisters(chips(), true, false, log);
    ASSERT_TRUE(r.lna1);
    ASSERT_TRUE(r.lna2);
    EXPECT_TRUE((*r.lna1)[0].startsWith('$'));
    EXPECT_EQ((*r.lna1)[0].size(), 3);
    for (const QString& t : *r.lna1)
        EXPECT_EQ(t, t.toUpper());
    EXPECT_TRUE(r.LNAgainTxt.endsWith(" dB"));
    ASSERT_TRUE(r.LNAoverload);

    // Registers only while the debug panel shows; a silent LNA is logged and shows "?? dB".
    box->bus().setSilenced(0xCE, true);
    r = ReadLNAregisters(chips(), false, false, log);
    EXPECT_FALSE(r.lna1);
    EXPECT_EQ(r.LNAgainTxt, "?? dB");
    EXPECT_FALSE(r.LNAoverload);
    EXPECT_TRUE(memo.isEmpty());
    r = ReadLNAregisters(chips(), true, false, log);
    EXPECT_EQ(memo, QStringList{"LNA2 register not found "});
}

TEST_F(TunerReadoutsTest, GpioHighByte) {
    startBoard("board5.box");
    // Upper-case hexadecimal: the LNB supply and reset bits give 0x75 at rest.
    const uint8_t gpio = hw::ReadGpioHigh(link());
    // The text is '$' plus the byte in upper-case hex without padding, and is compared with a
    // direct read of the same byte.
    EXPECT_EQ(ReadGPIOHbtnClick(chips()), "$" + QString::number(gpio, 16).toUpper());
    // Bits 1 to 3 are the model pins: the rest reads back as written.
    hw::WriteGpioHigh(link(), 0xA1, false, false);
    const QString text = ReadGPIOHbtnClick(chips());
    EXPECT_TRUE(text.startsWith("$A")) << text.toStdString();
    EXPECT_EQ(text, "$" + QString::number(hw::ReadGpioHigh(link()), 16).toUpper());
}

// In a demodulator line the running number is right-aligned in three columns with at least two
// digits (" 01", "405"), and the address and value are upper-case hex after '$'. The name is
// copied as given, trailing space included. In a tuner line the number has two digits, is followed
// by the suffix ("" or "B"), and ends with the value in "($..).".
TEST(RegisterDumpLines, Formats) {
    EXPECT_EQ(demodDumpLine(1, 0xF100, 0x51, "MID"), QByteArray(" 01 -  registre n\xB0 $F100   = $51  MID"));
    EXPECT_EQ(demodDumpLine(405, 0xFF67, 0x0A, "TSTDISRX "), QByteArray("405 -  registre n\xB0 $FF67   = $0A  TSTDISRX "));
    EXPECT_EQ(tunerDumpLine(3, 0xB5, ""), QByteArray("valeur du registre n\xB0 03  = ($B5)."));
    EXPECT_EQ(tunerDumpLine(10, 0x0B, "B"), QByteArray("valeur du registre n\xB0 10 B = ($0B)."));
}

// Both files of each box are written into a temporary folder and checked line by line. Board 3's
// tuner file holds only the final empty line. Board 7's 22 tuner lines are socket A's 11 followed
// by socket B's 11.
TEST_F(TunerReadoutsTest, RegisterDumpFiles) {
    const struct {
        const char* box;
        const char* demodFile;
        const char* tunerFile;
        int tunerLines;
    } cases[] = {{"board1.box", "contenuSTV0903.txt", "contenuSTV6110.txt", 8},
                 {"board2.box", "contenuSTV0913.txt", "contenuSTV6111.txt", 11},
                 {"board3.box", "contenuSTV0903.txt", "contenuSTB6100.txt", 0},
                 {"board5.box", "contenuSTV0910.txt", "contenuSTV6120.txt", 25},
                 {"board7.box", "contenuSTV0910.txt", "contenuSTV6111AetB.txt", 22}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        startBoard(c.box);
        QTemporaryDir dir;
        DumpAllRegisters(chips(), dir.path(), log);
        const auto map = hw::RegisterMapForBoard(chips().BoardType);
        QList<QByteArray> lines = fileLines(dir.filePath(c.demodFile));
        // The extra line is the empty one after the last register, checked at 269.
        ASSERT_EQ(lines.size(), qsizetype(map.size()) + 1);
        // Each line holds what the chip answers (its noise registers hear the noise floor).
        for (size_t k = 0; k < map.size(); ++k) {
            uint8_t value = 0;
            // The expected value is read again from the chip after the dump, rather than taken
            // from a constant, so each line is compared with what that register answers.
            ASSERT_TRUE(hw::ReadDemodRegister(link(), chips().DemodAddress, map[k].Address, value));
            ASSERT_EQ(lines[qsizetype(k)], demodDumpLine(int(k) + 1, map[k].Address, value, map[k].Name));
        }
        EXPECT_TRUE(lines.last().isEmpty());
        lines = fileLines(dir.filePath(c.tunerFile));
        ASSERT_EQ(lines.size(), c.tunerLines + 1);
        if (c.tunerLines == 22) {
            EXPECT_TRUE(lines[0].contains(" 00 A = ("));
            EXPECT_TRUE(lines[11].contains(" 00 B = ("));
        }
        // A second dump appends.
        DumpAllRegisters(chips(), dir.path(), log);
        EXPECT_EQ(fileLines(dir.filePath(c.demodFile)).size(), 2 * (qsizetype(map.size()) + 1));
        EXPECT_EQ(fileLines(dir.filePath(c.tunerFile)).size(), 2 * (c.tunerLines + 1));
        EXPECT_TRUE(memo.isEmpty());
    }
}

TEST_F(TunerReadoutsTest, RegisterDumpFailures) {
    // A register that cannot be read is left out without a number.
    startBoard("board1.box");
    const auto map = hw::RegisterMapForBoard(1);
    // The model refuses reads of map[1], so the file has one line fewer. Line index 1 then holds
    // map[2] numbered " 02": the number counts written lines, not map entries.
    demodModel().refuseAccessTo(map[1].Address);
    QTemporaryDir dir;
    DumpAllRegisters(chips(), dir.path(), log);
    QList<QByteArray> lines = fileLines(dir.filePath("contenuSTV0903.txt"));
    ASSERT_EQ(lines.size(), qsizetype(map.size()));
    EXPECT_TRUE(lines[1].startsWith(" 02 -  registre n\xB0 $" + QByteArray::number(map[2].Address, 16).toUpper()));

    // A tuner that does not answer: a failure line on the STV6111 boards, nothing on the others.
    const struct {
        const char* box;
        const char* file;
        uint8_t tuner;
        QList<QByteArray> lines;
    } cases[] = {{"board2.box", "contenuSTV6111.txt", 0xC0, {"lecture tuner rat\xE9" "e", ""}},
                 {"board1.box", "contenuSTV6110.txt", 0xC0, {""}},
                 {"board7.box", "contenuSTV6111AetB.txt", 0xC6, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        startBoard(c.box);
        box->bus().setSilenced(c.tuner, true);
        QTemporaryDir d;
        DumpAllRegisters(chips(), d.path(), log);
        lines = fileLines(d.filePath(c.file));
        // On board 7 only socket B (0xC6) is silent. That gives socket A's 11 lines, the failure
        // line at index 11 and the empty line, 13 in all.
        if (c.lines.isEmpty()) {  // board 7: socket A's 11 lines, then B's failure
            ASSERT_EQ(lines.size(), 13);
            EXPECT_EQ(lines[11], QByteArray("lecture tuner B rat\xE9" "e"));
        } else {
            EXPECT_EQ(lines, c.lines);
        }
    }

    // A folder that cannot take the files: each is logged and left out.
    memo.clear();
    // Board 7 is still the started box here. One log line is expected for each of the two files
    // that cannot be created.
    DumpAllRegisters(chips(), "/nonexistent/folder", log);
    ASSERT_EQ(memo.size(), 2);
    EXPECT_TRUE(memo[0].startsWith("Register dump: cannot write "));
}
