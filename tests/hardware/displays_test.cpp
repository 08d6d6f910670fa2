// The OLED and Digole drivers on the emulated bus: the bytes of each transaction, the fonts,
// the text cache and the behaviour of a display that stops answering.

#include "box_fixture.h"
#include "hardware/display_fonts.h"
#include "hardware/displays.h"
#include "hardware/register_io.h"
#include "hardware/transfer_trace.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

using namespace hw;

namespace {

using Bytes = std::vector<uint8_t>;

// Records each transaction's bytes after the address; refuses a byte value a number of times.
class RecordingDisplay : public emu::I2cDevice {
public:
    bool select(bool) override {
        if (silentAfter >= 0 && accepted >= silentAfter)
            return false;
        transactions.emplace_back();
        return true;
    }
    bool writeByte(uint8_t b) override {
        if (refusals > 0 && b == refused) {
            --refusals;
            return false;
        }
        transactions.back().push_back(b);
        ++accepted;
        return true;
    }
    uint8_t readByte() override { return 0xFF; }

    // Whole transactions (the ones whose bytes all arrived), in order.
    std::vector<Bytes> complete(size_t length) const {
        std::vector<Bytes> out;
        for (const Bytes& t : transactions)
            if (t.size() == length)
                out.push_back(t);
        return out;
    }
    // The second byte of each whole two-byte transaction (a Digole's stream).
    Bytes stream() const {
        Bytes out;
        for (const Bytes& t : complete(1))
            out.push_back(t[0]);
        return out;
    }

    std::vector<Bytes> transactions;
    uint8_t refused = 0;
    int refusals = 0;
    int silentAfter = -1;  // stops acknowledging its address after this many bytes
    int accepted = 0;
};

Bytes commandsAndData(const std::vector<Bytes>& transactions, uint8_t control) {
    Bytes out;
    for (const Bytes& t : transactions)
        if (t.size() == 2 && t[0] == control)
            out.push_back(t[1]);
    return out;
}

Bytes bytesOf(const char* text, std::initializer_list<uint8_t> tail = {}) {
    Bytes out(text, text + std::strlen(text));
    out.insert(out.end(), tail);
    return out;
}

// A channel-A trace: its USB writes and replies, and the bytes the writes carried with the
// send-now command that ends each round trip left out.
struct Trace {
    size_t writes = 0, reads = 0;
    Bytes commands;
};
Trace traced(const std::function<void()>& work) {
    const std::string path = ::testing::TempDir() + "displays_trace.txt";
    std::remove(path.c_str());
    setChannelATraceFile(path);
    work();
    setChannelATraceFile("");
    std::ifstream in(path);
    std::vector<std::pair<char, Bytes>> lines;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string direction, byte;
        words >> direction;
        Bytes bytes;
        while (words >> byte)
            bytes.push_back(static_cast<uint8_t>(std::stoul(byte, nullptr, 16)));
        lines.emplace_back(direction[0], bytes);
    }
    std::remove(path.c_str());
    Trace t;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].first == 'R') {
            t.reads += i > 0 && lines[i - 1].first == 'W';  // a reply may come in several reads
            continue;
        }
        ++t.writes;
        Bytes bytes = lines[i].second;
        if (i + 1 < lines.size() && lines[i + 1].first == 'R' && !bytes.empty() && bytes.back() == 0x87)
            bytes.pop_back();
        t.commands.insert(t.commands.end(), bytes.begin(), bytes.end());
    }
    return t;
}

class DisplaysTest : public EmulatedBoxTest {
protected:
    void SetUp() override {
        EmulatedBoxTest::SetUp();
        box->bus().attach(0x78, oledDevice);
        box->bus().attach(0x4E, digoleDevice);
    }
    std::shared_ptr<RecordingDisplay> oledDevice = std::make_shared<RecordingDisplay>();
    std::shared_ptr<RecordingDisplay> digoleDevice = std::make_shared<RecordingDisplay>();
    OledDisplay oled;
    DigoleDisplay digole;
};

}  // namespace

TEST_F(DisplaysTest, OledInitialisationSendsItsCommandsClearsAndSwitchesOn) {
    ASSERT_TRUE(OledInit(link(), oled));
    const Bytes commands = commandsAndData(oledDevice->transactions, 0x00);
    const Bytes setup = {0xFD, 0x12, 0xAE, 0xD5, 0xA0, 0xA8, 0x3F, 0xD3, 0x00, 0x40, 0xA1, 0xC8,
                         0xDA, 0x12, 0x81, 0xDF, 0xD9, 0x82, 0xDB, 0x20, 0xA4, 0xA6, 0xEE};
    ASSERT_EQ(commands.size(), setup.size() + 8 * 3 + 1);
    EXPECT_EQ(Bytes(commands.begin(), commands.begin() + 23), setup);
    for (int page = 0; page < 8; ++page)
        EXPECT_EQ(Bytes(commands.begin() + 23 + 3 * page, commands.begin() + 26 + 3 * page),
                  (Bytes{static_cast<uint8_t>(0xB0 + page), 0x02, 0x10}));
    EXPECT_EQ(commands.back(), 0xAF);
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x40), Bytes(8 * 132, 0x00));
    // Every byte is its own transaction: address, control byte, value.
    EXPECT_EQ(oledDevice->transactions.size(), 23u + 8 * 135 + 1);
}

TEST_F(DisplaysTest, OledTextGoesGlyphByGlyphWithItsPositions) {
    const struct {
        int column, page, font;
        const char* text;
        // position commands of the first and last glyph
        Bytes first, last;
        size_t glyphs;
    } cases[] = {
        {0, 3, 1, "Freq: 01255000 KHz", {0xB3, 0x10, 0x01}, {0xB3, 0x16, 0x07}, 18},
        // the 22nd character lands at column 126, the 23rd wraps to column 0 of the next page
        {0, 3, 1, "0123456789012345678901X", {0xB3, 0x10, 0x01}, {0xB4, 0x10, 0x01}, 23},
        {40, 0, 2, "Tuner A", {0xB0, 0x12, 0x09}, {0xB1, 0x15, 0x09}, 7},
    };
    for (const auto& c : cases) {
        oledDevice->transactions.clear();
        oled.lines.clear();
        ASSERT_TRUE(OledWriteText(link(), oled, c.column, c.page, c.text, c.font)) << c.text;
        const Bytes commands = commandsAndData(oledDevice->transactions, 0x00);
        const Bytes data = commandsAndData(oledDevice->transactions, 0x40);
        const size_t positions = c.font == 1 ? 1 : 2;
        ASSERT_EQ(commands.size(), c.glyphs * positions * 3) << c.text;
        EXPECT_EQ(Bytes(commands.begin(), commands.begin() + 3), c.first) << c.text;
        EXPECT_EQ(Bytes(commands.end() - 3, commands.end()), c.last) << c.text;
        // The data bytes are the glyphs of the font, in text order.
        Bytes expected;
        for (const char* p = c.text; *p; ++p) {
            if (c.font == 1) {
                const auto& g = OledFont1[*p - 0x20];
                expected.insert(expected.end(), g.begin(), g.end());
            } else {
                const auto& g = OledFont2[*p - 0x20];
                expected.insert(expected.end(), g.begin(), g.end());
            }
        }
        EXPECT_EQ(data, expected) << c.text;
    }
}

TEST_F(DisplaysTest, OledPositionAndUnknownFont) {
    ASSERT_TRUE(OledSetPosition(link(), oled, 40, 0));
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x00), (Bytes{0xB0, 0x12, 0x09}));
    oledDevice->transactions.clear();
    EXPECT_TRUE(OledWriteText(link(), oled, 0, 0, "abc", 3));
    EXPECT_TRUE(oledDevice->transactions.empty());
}

TEST_F(DisplaysTest, CharactersWithoutGlyphAndTextBelowTheLastPage) {
    // '|' has no glyph in font 1 and 'é' none in either: both are drawn as '?'.
    ASSERT_TRUE(OledWriteText(link(), oled, 0, 0, QString::fromUtf8("|é"), 1));
    const auto& q = OledFont1['?' - 0x20];
    Bytes twice(q.begin(), q.end());
    twice.insert(twice.end(), q.begin(), q.end());
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x40), twice);

    // A text that would wrap below page 7 stops at the end of the screen: no page command
    // past 0xB7 goes out.
    oledDevice->transactions.clear();
    ASSERT_TRUE(OledWriteText(link(), oled, 0, 7, QString(30, 'x'), 1));
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x40).size(), 22u * 6);
    oledDevice->transactions.clear();
    ASSERT_TRUE(OledWriteText(link(), oled, 0, 7, "ab", 2));
    EXPECT_TRUE(oledDevice->transactions.empty());
    for (uint8_t b : commandsAndData(oledDevice->transactions, 0x00))
        EXPECT_FALSE(b >= 0xB8 && b <= 0xBF);
}

TEST_F(DisplaysTest, DigoleInitialisationsAndText) {
    // The strings of an initialisation, one after the other.
    const auto joined = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& part : parts)
            b.insert(b.end(), part.begin(), part.end());
        return b;
    };
    const auto withFont = [&](uint8_t font) {
        return joined({bytesOf("DC1"), bytesOf("BL", {100, 0}), bytesOf("CS0"), bytesOf("CL"), bytesOf("SD1"),
                       bytesOf("SF", {font, 0}), bytesOf("ESC", {63, 63, 63}), bytesOf("TP", {10, 0})});
    };
    const struct {
        bool (*init)(FtdiLink&, DigoleDisplay&);
        Bytes stream;
    } cases[] = {
        {DigoleInit, joined({bytesOf("DC1"), bytesOf("BL", {100}), bytesOf("CL"), bytesOf("SD0"),
                             bytesOf("ESC", {63, 63, 63}), bytesOf("TP", {0, 0})})},
        {DigoleInit22, withFont(0x33)},
        {DigoleInit26, withFont(0x78)},
    };
    for (const auto& c : cases) {
        digoleDevice->transactions.clear();
        ASSERT_TRUE(c.init(link(), digole));
        EXPECT_EQ(digoleDevice->stream(), c.stream);
        EXPECT_EQ(digoleDevice->transactions.size(), c.stream.size());
    }

    // "TT", the characters and a zero byte: seven transactions.
    digoleDevice->transactions.clear();
    ASSERT_TRUE(DigoleWriteText(link(), "MER:"));
    EXPECT_EQ(digoleDevice->stream(), bytesOf("TTMER:", {0}));
    EXPECT_EQ(digoleDevice->transactions.size(), 7u);
}

TEST_F(DisplaysTest, ALineSharesUsbWritesAndOneReplyWithTheBusBytesOfSingleWrites) {
    // Each step traced, then its transactions sent again one by one as single display writes:
    // the same commands reach the engine, in fewer USB writes and one reply.
    const struct {
        const char* what;
        std::function<void()> step;
        uint8_t device;
        bool control;  // the OLED's control byte
        size_t transactions;
    } cases[] = {
        {"OLED, font 1", [&] { OledWriteText(link(), oled, 0, 7, "MER:  8.0dB", 1); }, 0x78, true, 11 * 9},
        {"OLED, font 2", [&] { OledWriteText(link(), oled, 40, 0, "Tuner B ", 2); }, 0x78, true, 8 * 22},
        {"Digole", [&] { DigoleWriteTextAt(link(), digole, 6, 3, "01255000"); }, 0x4E, false, 4 + 3 + 8},
        {"OLED fill", [&] { OledFill(link(), oled, 0x00); }, 0x78, true, 8 * 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingDisplay& device = c.device == 0x78 ? *oledDevice : *digoleDevice;
        device.transactions.clear();
        const Trace batched = traced(c.step);
        const std::vector<Bytes> sent = device.transactions;
        ASSERT_EQ(sent.size(), c.transactions);
        EXPECT_LE(batched.reads, (c.transactions * 3 + 2047) / 2048);
        EXPECT_LE(batched.writes * 5, c.transactions);

        device.transactions.clear();
        const Trace single = traced([&] {
            for (const Bytes& t : sent)
                ASSERT_TRUE(c.control ? I2cWriteRegister8(link(), c.device, t[0], t[1]) : I2cWriteByte(link(), c.device, t[0]));
        });
        EXPECT_EQ(device.transactions, sent);
        EXPECT_EQ(single.reads, c.transactions);
        EXPECT_EQ(batched.commands, single.commands);
    }
}

TEST_F(DisplaysTest, ARefusedByteRepeatsItsLineFromItsPositionAByteAtATime) {
    // "E" of the text refused: the bytes after it went out in the batch, so the line goes again
    // from its position, after a zero byte that ends the text left open, one transaction (a
    // round trip) at a time, "E" with the attempts it has left. A line mended so costs nothing
    // at its next update; one whose byte was given up is written again.
    const struct {
        int refusals;
        bool written;
        size_t roundTrips;
    } cases[] = {{0, true, 1}, {1, true, 1 + 1 + 10}, {10, true, 1 + 1 + 10 + 9}, {11, false, 1 + 1 + 7 + 10}};
    const Bytes line = bytesOf("TP", {0, 6, 'T', 'T', 'M', 'E', 'R', 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusals);
        digole.lines.clear();
        digoleDevice->transactions.clear();
        digoleDevice->refused = 'E';
        digoleDevice->refusals = c.refusals;
        box->resetCounters();
        EXPECT_EQ(DigoleWriteTextAt(link(), digole, 0, 6, "MER"), c.written);
        EXPECT_EQ(box->counters().reads, c.roundTrips);
        const Bytes stream = digoleDevice->stream();
        if (c.refusals == 0) {
            EXPECT_EQ(stream, line);
        } else {
            // The batch without "E", the zero byte, then the line again.
            Bytes expected = bytesOf("TP", {0, 6, 'T', 'T', 'M', 'R', 0, 0});
            expected.insert(expected.end(), line.begin(), line.begin() + (c.written ? 10 : 7));
            EXPECT_EQ(stream, expected);
        }
        digoleDevice->refusals = 0;
        box->resetCounters();
        DigoleWriteTextAt(link(), digole, 0, 6, "MER");
        EXPECT_EQ(box->counters().reads, c.written ? 0u : 1u);
    }
}

TEST_F(DisplaysTest, DigoleInitialisationGoesOnAfterARefusedByte) {
    // The second byte of "DC1" is never acknowledged: the batch carried "1" along, the string
    // goes again from its start a byte at a time and ends at that byte; the later strings are
    // sent, and the result is that of the last one.
    digoleDevice->refused = 'C';
    digoleDevice->refusals = 11;
    ASSERT_TRUE(DigoleInit(link(), digole));
    const Bytes stream = digoleDevice->stream();
    ASSERT_GE(stream.size(), 6u);
    EXPECT_EQ(Bytes(stream.begin(), stream.begin() + 6), bytesOf("D1", {0, 'D', 'B', 'L'}));
    EXPECT_EQ(Bytes(stream.end() - 4, stream.end()), bytesOf("TP", {0, 0}));
}

TEST_F(DisplaysTest, UnchangedTextCostsNoBusTraffic) {
    ASSERT_TRUE(OledWriteText(link(), oled, 0, 3, "Freq: 01255000 KHz", 1));
    ASSERT_TRUE(DigoleWriteTextAt(link(), digole, 6, 3, "01255000"));
    box->resetCounters();
    EXPECT_TRUE(OledWriteText(link(), oled, 0, 3, "Freq: 01255000 KHz", 1));
    EXPECT_TRUE(DigoleWriteTextAt(link(), digole, 6, 3, "01255000"));
    EXPECT_EQ(box->counters().writes, 0u);

    // A changed text, a text in another font, a text that overlapped it and a clear all
    // make the next write go out again.
    const auto rewrites = [&](auto write) {
        box->resetCounters();
        write();
        return box->counters().writes > 0;
    };
    EXPECT_TRUE(rewrites([&] { OledWriteText(link(), oled, 0, 3, "Freq: 01256000 KHz", 1); }));
    EXPECT_FALSE(rewrites([&] { OledWriteText(link(), oled, 0, 3, "Freq: 01256000 KHz", 1); }));
    OledWriteText(link(), oled, 60, 3, "x", 1);
    EXPECT_TRUE(rewrites([&] { OledWriteText(link(), oled, 0, 3, "Freq: 01256000 KHz", 1); }));
    OledWriteText(link(), oled, 0, 4, "z", 1);  // another page: the frequency stays
    EXPECT_FALSE(rewrites([&] { OledWriteText(link(), oled, 0, 3, "Freq: 01256000 KHz", 1); }));
    OledClear(link(), oled);
    EXPECT_TRUE(rewrites([&] { OledWriteText(link(), oled, 0, 3, "Freq: 01256000 KHz", 1); }));

    DigoleWriteTextAt(link(), digole, 8, 3, "y");
    EXPECT_TRUE(rewrites([&] { DigoleWriteTextAt(link(), digole, 6, 3, "01255000"); }));
    DigoleClear(link(), digole);
    EXPECT_TRUE(rewrites([&] { DigoleWriteTextAt(link(), digole, 6, 3, "01255000"); }));
}

TEST_F(DisplaysTest, ADisplayThatStopsAnsweringInTheMiddleOfALine) {
    // The OLED answers the first glyph of "SR: 01500" (3 position commands, 6 data bytes)
    // and a position of the second, then nothing more.
    oledDevice->silentAfter = 2 * (3 + 6) + 2 * 2;
    EXPECT_FALSE(OledWriteText(link(), oled, 0, 4, "SR: 01500", 1));
    const size_t sent = oledDevice->transactions.size();
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x40).size(), 6u);
    // Nothing went out after the failed byte but its retries.
    EXPECT_LE(sent, 3u + 6 + 3u);

    // Answering again, the same text is written whole: the broken line was not remembered.
    oledDevice->silentAfter = -1;
    oledDevice->transactions.clear();
    ASSERT_TRUE(OledWriteText(link(), oled, 0, 4, "SR: 01500", 1));
    EXPECT_EQ(commandsAndData(oledDevice->transactions, 0x40).size(), 9u * 6);
}

TEST_F(DisplaysTest, SilentDisplaysFailCleanly) {
    box->bus().setSilenced(0x78, true);
    box->bus().setSilenced(0x4E, true);
    box->resetCounters();
    EXPECT_FALSE(OledInit(link(), oled));
    // The first command failed: nothing more was tried than its attempts (each a round trip
    // with the commands after it).
    EXPECT_LE(box->counters().reads, 11u);
    EXPECT_FALSE(OledWriteText(link(), oled, 0, 3, "Freq", 1));
    for (auto init : {DigoleInit, DigoleInit22, DigoleInit26})
        EXPECT_FALSE(init(link(), digole));
    EXPECT_FALSE(DigoleWriteTextAt(link(), digole, 0, 0, "abc"));
    EXPECT_TRUE(oled.lines.empty());
    EXPECT_TRUE(digole.lines.empty());
    // The receiver's chips are still reached.
    uint8_t v = 0;
    EXPECT_TRUE(ReadDemodRegister(link(), demodAddress(), 0xF100, v));
}
