/*
 * Tests of the PSI parser, fed transport packets that tsb builds. A PAT on PID 0 announces PMT
 * PIDs; a PMT is only parsed on a PID the PAT announced, and the SDT comes on PID 0x11. Each
 * section is assembled across packets and taken only if its CRC-32/MPEG-2 checks to zero and its
 * lengths fit. Damaged, short, foreign or oversized sections are counted or dropped and give way
 * to the next good one. Tests that need a clean start replace the parser, and the final test
 * drives the global parser through the capture buffer with AnalyseTS.
 */
#include "stream/psi_parser.h"

#include "stream/crc32_mpeg2.h"
#include "stream/stream_state.h"
#include "stream/ts_capture.h"
#include "ts_builder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace stream;

namespace {

// The parser sits in a unique_ptr so that a test can replace it with a fresh one between cases.
// The lambdas below capture the fixture, so they read whichever parser is current.
class PsiParserTest : public ::testing::Test {
protected:
    std::unique_ptr<PsiParser> psi = std::make_unique<PsiParser>();
    std::vector<std::string> memo;

    void SetUp() override {
        // Collects every line the parser reports through memo2, so that a test can compare the
        // exact text.
        psi->memo2 = [this](std::string_view line) { memo.emplace_back(line); };
    }
    void feed(const std::vector<tsb::Packet>& packets) {
        for (const tsb::Packet& p : packets)
            psi->DispatchTsPacket(p.data());
    }
    // The first packet carries the pointer field and firstPayload section bytes, 183 by default.
    // Each later packet carries 184, so a smaller firstPayload splits even a short section.
    void feed(uint16_t pid, const tsb::Bytes& section, size_t firstPayload = 183) {
        feed(tsb::packets(pid, section, firstPayload));
    }
    // PAT: program 1 -> PMT PID 0x100.
    void announce(uint16_t program = 1, uint16_t pmtPid = 0x100) { feed(0, tsb::pat({{program, pmtPid}})); }
};

// The standard check value: "123456789" gives 0x0376E6E7. Feeding the same bytes one at a time
// from Crc32Mpeg2Initial through the table step must give the same value.
TEST(Crc32Mpeg2, CheckValueAndTableStep) {
    const char* check = "123456789";
    EXPECT_EQ(Crc32Mpeg2(reinterpret_cast<const uint8_t*>(check), 9), 0x0376E6E7u);
    uint32_t crc = Crc32Mpeg2Initial;
    for (int i = 0; i < 9; ++i)
        crc = Crc32Mpeg2Update(crc, static_cast<uint8_t>(check[i]));
    EXPECT_EQ(crc, 0x0376E6E7u);
}

// A section checked together with its own four CRC bytes gives 0. The short-section tests use this
// to prove that their CRC is good.
TEST(Crc32Mpeg2, SectionWithItsOwnCrcGivesZero) {
    const tsb::Bytes s = tsb::pat({{1, 0x100}});
    EXPECT_EQ(Crc32Mpeg2(s.data(), s.size()), 0u);
}

// Each PMT PID announced by the PAT is marked PidPmt at once, before any PMT arrives. The default
// audio PID is expected to be 0x200, the second program's PMT PID. A one-packet section counts one
// section and one packet.
TEST_F(PsiParserTest, PatWithTwoPrograms) {
    feed(0, tsb::pat({{1, 0x100}, {2, 0x200}}));
    EXPECT_EQ(psi->PatProgramCount(), 2);
    EXPECT_EQ(psi->PidRecords(0x100).kind, PidPmt);
    EXPECT_EQ(psi->PidRecords(0x200).kind, PidPmt);
    EXPECT_EQ(psi->DefaultAudioPid(), 0x200);
    EXPECT_TRUE(psi->PatDone());
    EXPECT_EQ(psi->Counters().PatSectionCount, 1);
    EXPECT_EQ(psi->Counters().PatPacketCount, 1);
}

// Byte 9 lies in the program loop, so one flipped bit breaks the CRC. The section is counted as a
// CRC error, and neither the program count nor the PID records change.
TEST_F(PsiParserTest, PatWithOneByteChangedIsNotDecoded) {
    tsb::Bytes s = tsb::pat({{1, 0x100}, {2, 0x200}});
    s[9] ^= 0x01;
    feed(0, s);
    EXPECT_EQ(psi->Counters().PatCrcErrorCount, 1);
    EXPECT_EQ(psi->PatProgramCount(), 0);
    EXPECT_FALSE(psi->PatDone());
    EXPECT_EQ(psi->PidRecords(0x100).kind, PidUnknown);
    // The next start packet begins again.
    feed(0, tsb::pat({{1, 0x100}, {2, 0x200}}));
    EXPECT_TRUE(psi->PatDone());
    EXPECT_EQ(psi->Counters().PatCrcErrorCount, 1);
}

// A firstPayload of 10 puts the rest of the PAT into a second packet. The PAT is done only once
// that second packet completes the assembly.
TEST_F(PsiParserTest, PatSplitOverTwoPacketsIsAssembled) {
    const auto packets = tsb::packets(0, tsb::pat({{1, 0x100}, {2, 0x200}}), 10);
    ASSERT_EQ(packets.size(), 2u);
    psi->DispatchTsPacket(packets[0].data());
    EXPECT_FALSE(psi->PatDone());
    psi->DispatchTsPacket(packets[1].data());
    EXPECT_TRUE(psi->PatDone());
    EXPECT_EQ(psi->PatProgramCount(), 2);
}

// A continuation packet with no start packet before it must not open an assembly.
TEST_F(PsiParserTest, ContinuationWithoutStartIsIgnored) {
    const auto packets = tsb::packets(0, tsb::pat({{1, 0x100}}), 10);
    psi->DispatchTsPacket(packets[1].data());
    EXPECT_FALSE(psi->Pat().assembly.inProgress);
    EXPECT_FALSE(psi->PatDone());
}

// body[2] becomes section byte 5 once section() prepends the table id and two length bytes. 0xC9
// is 1100 1001: bits 5..1 are 00100, giving version 4, and bit 0 is 1, meaning current.
TEST_F(PsiParserTest, VersionIsBitsFiveToOneOfByteFive) {
    tsb::Bytes body = tsb::header(1);
    body[2] = 0xC9;  // version 4, current
    tsb::put16(body, 1);
    tsb::put16(body, 0xE100);
    feed(0, tsb::section(0x00, body));
    EXPECT_EQ(psi->CurrentPat().version, 4);
    EXPECT_EQ(psi->CurrentPat().currentNext, 1);
    EXPECT_TRUE(psi->PatDone());
}

// header(1, 3, false) marks the PAT as next rather than current, so it is neither taken nor
// counted as done.
TEST_F(PsiParserTest, NextPatIsNotTaken) {
    tsb::Bytes body = tsb::header(1, 3, false);
    tsb::put16(body, 1);
    tsb::put16(body, 0xE100);
    feed(0, tsb::section(0x00, body));
    EXPECT_FALSE(psi->PatDone());
    EXPECT_EQ(psi->PatProgramCount(), 0);
}

// A section length of 1022 or more makes the assembly stop at MaxSectionBytes and never finish.
// The CRC is never checked, so no CRC error is counted either.
TEST_F(PsiParserTest, SectionLengthOf1022OrMoreNeverCompletes) {
    for (uint16_t length : {1022, 1023, 4095}) {
        psi = std::make_unique<PsiParser>();
        tsb::Bytes s(length + 3, 0x00);
        s[1] = static_cast<uint8_t>(0xB0 | (length >> 8));
        s[2] = static_cast<uint8_t>(length & 0xFF);
        feed(0, s);
        EXPECT_FALSE(psi->PatDone()) << length;
        EXPECT_EQ(psi->Counters().PatCrcErrorCount, 0) << length;
        EXPECT_EQ(psi->Pat().assembly.assembled, MaxSectionBytes) << length;
    }
}

// A section with a good CRC whose length leaves no room for its fixed header: the bytes
// read as header fields would be its CRC or bytes of an older section. It is not decoded.
// `header` holds the bytes before the CRC (table id and length included); byte 1's upper
// nibble is free, so a CRC byte can be made to say "current".
tsb::Bytes shortSection(tsb::Bytes header, size_t currentAt) {
    // Tries each of the 16 values of byte 1's upper nibble and recomputes the CRC for each. It
    // returns the first section whose byte at currentAt has bit 0 set, or whose size does not
    // reach currentAt. If no nibble gives that, it returns an empty section.
    for (int flags = 0; flags < 16; ++flags) {
        header[1] = static_cast<uint8_t>((flags << 4) | (header[1] & 0x0F));
        const tsb::Bytes s = tsb::withFreshCrc([&] {
            tsb::Bytes b = header;
            b.insert(b.end(), 4, 0);
            return b;
        }());
        if (currentAt >= s.size() || (s[currentAt] & 1))
            return s;
    }
    return {};
}

// Section lengths 4, 5 and 8 all fall short of the five header bytes plus the four CRC bytes. With
// length 4 the section is nothing but its CRC.
TEST_F(PsiParserTest, PatTooShortForItsHeaderIsNotDecoded) {
    struct Case {
        uint16_t length;
        tsb::Bytes before;  // the section bytes before its CRC
    };
    for (const Case& c : {Case{4, {0x00, 0xB0, 4}}, Case{5, {0x00, 0xB0, 5, 0x00}},
                          Case{8, {0x00, 0xB0, 8, 0x00, 0x01, 0xC1, 0x00}}}) {
        SCOPED_TRACE(c.length);
        psi = std::make_unique<PsiParser>();
        // An earlier PAT (not current) leaves its bytes in the assembly.
        feed(0, tsb::section(0x00, tsb::header(1, 2, false, 0, 0)));
        // Byte 5 is the current/next byte, so shortSection makes the short section's CRC byte
        // there claim "current".
        const tsb::Bytes s = shortSection(c.before, 5);
        ASSERT_EQ(s.size(), c.length + 3u);
        ASSERT_EQ(Crc32Mpeg2(s.data(), s.size()), 0u);
        feed(0, s);
        EXPECT_FALSE(psi->PatDone());
        // The short section is neither decoded nor counted as a section. The good PAT fed after it
        // must still be decoded.
        EXPECT_EQ(psi->Counters().PatSectionCount, 0);
        feed(0, tsb::pat({{1, 0x100}}));
        EXPECT_TRUE(psi->PatDone());
        EXPECT_EQ(psi->PatProgramCount(), 1);
    }
}

// An SDT header needs 8 bytes after the length, plus 4 CRC bytes, so lengths 4, 8 and 11 are all
// too short. Such a section is counted neither as a section nor as a CRC error.
TEST_F(PsiParserTest, SdtTooShortForItsHeaderIsNotDecoded) {
    for (uint16_t length : {4, 8, 11}) {
        SCOPED_TRACE(length);
        psi = std::make_unique<PsiParser>();
        tsb::Bytes before{0x42, 0xF0, static_cast<uint8_t>(length), 0x00, 0x01, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xFF};
        before.resize(length + 3u - 4u);
        const tsb::Bytes s = shortSection(before, 5);
        ASSERT_EQ(s.size(), length + 3u);
        feed(0x11, s);
        EXPECT_FALSE(psi->SdtDone());
        EXPECT_EQ(psi->Counters().SdtSectionCount, 0);
        EXPECT_EQ(psi->Counters().SdtCrcErrorCount, 0);
    }
}

// The PCR PID 0x101 is also the video PID, and its record stays PidElementary. Each stream's
// record keeps its stream type, program number and PMT PID.
TEST_F(PsiParserTest, PmtIsTakenWithItsStreams) {
    announce(5, 0x100);
    feed(0x100, tsb::pmt(5, 0x101, {{0x02, 0x101, {}}, {0x03, 0x102, {}}}));
    EXPECT_TRUE(psi->PmtDone(0x100));
    EXPECT_EQ(psi->Counters().PmtSectionCount, 1);
    ASSERT_EQ(psi->ProgramNumberCount(), 1);
    EXPECT_EQ(psi->ProgramNumbers()[0], 5);
    EXPECT_EQ(psi->ProgramPmtPid(5), 0x100);
    const PmtRecord* pmt = psi->CurrentPmt(0x100);
    ASSERT_NE(pmt, nullptr);
    EXPECT_EQ(pmt->pcrPid, 0x101);
    ASSERT_EQ(pmt->streams.size(), 2u);
    EXPECT_EQ(psi->PidRecords(0x101).kind, PidElementary);  // PCR PID and video PID: the stream wins
    EXPECT_EQ(psi->PidRecords(0x102).streamType, 0x03);
    EXPECT_EQ(psi->PidRecords(0x102).programNumber, 5);
    EXPECT_EQ(psi->PidRecords(0x102).pmtPid, 0x100);
}

// A PCR PID that carries none of the program's streams is marked PidPcr.
TEST_F(PsiParserTest, PcrPidOfItsOwnIsMarked) {
    announce();
    feed(0x100, tsb::pmt(1, 0x1F0, {{0x02, 0x101, {}}}));
    EXPECT_EQ(psi->PidRecords(0x1F0).kind, PidPcr);
}

// A PMT on a PID that no PAT has announced leaves no program number and no current PMT.
TEST_F(PsiParserTest, PmtOfAnUnannouncedPidIsNotParsed) {
    feed(0x100, tsb::pmt(1, 0x101, {{0x02, 0x101, {}}}));
    EXPECT_EQ(psi->ProgramNumberCount(), 0);
    EXPECT_EQ(psi->CurrentPmt(0x100), nullptr);
}

// Stream type 0x06 with a registration descriptor (tag 0x05) reading "AC-3" is retyped as 0x81.
TEST_F(PsiParserTest, PrivateStreamWithAc3RegistrationBecomesAc3) {
    announce();
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x102, tsb::descriptor(0x05, tsb::text("AC-3"))}}));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0x81);
}

// The same registration descriptor reading "HEVC" retypes the stream as 0x24.
TEST_F(PsiParserTest, PrivateStreamWithHevcRegistrationBecomesHevc) {
    announce();
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x102, tsb::descriptor(0x05, tsb::text("HEVC"))}}));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0x24);
}

// A language descriptor (tag 0x0A) in front of the tag 0x7A descriptor does not stop the walk. The
// stream becomes 0x87 and its PID record keeps "eng".
TEST_F(PsiParserTest, PrivateStreamWithEnhancedAc3DescriptorBecomes87) {
    announce();
    tsb::Bytes d = tsb::descriptor(0x0A, {'e', 'n', 'g', 0});
    const tsb::Bytes e = tsb::descriptor(0x7A, {0x00});
    d.insert(d.end(), e.begin(), e.end());
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x102, d}}));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0x87);
    EXPECT_EQ(psi->PidRecords(0x102).language, "eng");
}

// A tag 0x59 descriptor turns the stream into type 0 and records the language "fra" from its first
// three bytes.
TEST_F(PsiParserTest, PrivateStreamWithSubtitlingBecomesTypeZero) {
    announce();
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x103, tsb::descriptor(0x59, {'f', 'r', 'a', 0x10, 0, 1, 0, 1})}}));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0);
    EXPECT_EQ(psi->PidRecords(0x103).language, "fra");
}

// Tag 0x33 is not recognised, so the walk stops there. The following tag 0x6A descriptor is never
// reached, and the type stays 0x06.
TEST_F(PsiParserTest, UnknownDescriptorEndsTheWalk) {
    announce();
    tsb::Bytes d = tsb::descriptor(0x33, {1, 2});
    const tsb::Bytes ac3 = tsb::descriptor(0x6A, {0});
    d.insert(d.end(), ac3.begin(), ac3.end());
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x102, d}}));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0x06);
}

// A damaged PMT or SDT section (bad CRC) is counted and gives way to the next good one: in
// packets of its own, or packed with it so that the good one begins in the packet where the
// damaged one ends.
TEST_F(PsiParserTest, DamagedPmtOrSdtSectionGivesWayToTheNextGoodOne) {
    // Forty streams, each with a language descriptor, make the PMT span several packets. The eight
    // services do the same for the SDT, so the damaged section ends well past the first packet.
    std::vector<tsb::Es> streams;
    for (uint16_t i = 0; i < 40; ++i)
        streams.push_back({0x04, static_cast<uint16_t>(0x300 + i), tsb::descriptor(0x0A, {'d', 'e', 'u', 0})});
    std::vector<tsb::Service> services;
    for (uint16_t i = 1; i <= 8; ++i)
        services.push_back(
            {i, tsb::serviceDescriptor(0x01, "A provider", i == 1 ? "Good" : "Service " + std::to_string(i))});
    struct Case {
        const char* table;
        uint16_t pid;
        tsb::Bytes damaged, good;
        std::function<uint16_t()> crcErrors;
        std::function<bool()> decoded;
    };
    // The damaged sections are built with their final argument false, and each case first checks
    // that they raise the CRC error count.
    const std::vector<Case> cases = {
        {"PMT", 0x100, tsb::pmt(1, 0x300, streams, 0, false), tsb::pmt(1, 0x300, streams),
         [&] { return psi->Counters().PmtCrcErrorCount; },
         [&] { return psi->PmtDone(0x100) && psi->CurrentPmt(0x100)->streams.size() == 40; }},
        {"SDT", 0x11, tsb::sdt(services, 0, 0, 0x42, false), tsb::sdt(services),
         [&] { return psi->Counters().SdtCrcErrorCount; },
         [&] { return psi->SdtDone() && psi->Service(1) && psi->Service(1)->name == "Good"; }},
    };
    for (const Case& c : cases) {
        for (const bool packed : {false, true}) {
            SCOPED_TRACE(std::string(c.table) + (packed ? ", packed" : ", apart"));
            psi = std::make_unique<PsiParser>();
            announce();
            if (packed) {
                const auto packets = tsb::packed(c.pid, {c.damaged, c.good});
                // The first packet holds 183 section bytes and each later one holds 184. A
                // 500-byte section gives (500 - 183) / 184 + 1 = 2, so it ends in packet 2.
                const size_t endPacket = (c.damaged.size() - 183) / 184 + 1;  // where the damaged one ends
                ASSERT_LT(endPacket + 1, packets.size());
                // Byte 4 is the pointer field. A nonzero value means the good section starts after
                // the damaged one's tail inside the same packet.
                ASSERT_GT(packets[endPacket][4], 0) << "the good one begins after it in that packet";
                feed(packets);
            } else {
                feed(c.pid, c.damaged);
                // With the two sections apart, the damaged one alone is counted but leaves the
                // table undecoded.
                EXPECT_EQ(c.crcErrors(), 1);
                EXPECT_FALSE(c.decoded());
                feed(c.pid, c.good);
            }
            EXPECT_EQ(c.crcErrors(), 1);
            EXPECT_TRUE(c.decoded());
        }
    }
}

// The first PMT is split after 5 bytes. A whole new PMT arriving in between is a fresh start
// packet while assembly is under way, and it is dropped. The first PMT's stream type 0x02
// therefore survives.
TEST_F(PsiParserTest, PmtStartWhileAssemblingIsIgnored) {
    announce();
    const auto first = tsb::packets(0x100, tsb::pmt(1, 0x101, {{0x02, 0x101, {}}}), 5);
    psi->DispatchTsPacket(first[0].data());
    feed(0x100, tsb::pmt(1, 0x101, {{0x1B, 0x101, {}}}));  // another start: ignored
    psi->DispatchTsPacket(first[1].data());
    ASSERT_TRUE(psi->PmtDone(0x100));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.at(0).streamType, 0x02);
}

// A section that ends in the packet where the next one begins: the bytes before the pointer
// field complete it. Each table is packed twice back to back; the packets up to the one that
// holds the first copy's end (and the second copy's start) are fed.
TEST_F(PsiParserTest, SectionEndingWhereTheNextBeginsIsCompleted) {
    // Sixty programs make the PAT long enough to span several packets.
    std::vector<std::pair<uint16_t, uint16_t>> programs;
    for (uint16_t i = 1; i <= 60; ++i)
        programs.push_back({i, static_cast<uint16_t>(0x100 + i)});
    std::vector<tsb::Es> streams;
    for (uint16_t i = 0; i < 40; ++i)
        streams.push_back({0x04, static_cast<uint16_t>(0x300 + i), tsb::descriptor(0x0A, {'d', 'e', 'u', 0})});
    std::vector<tsb::Service> services;
    for (uint16_t i = 0; i < 8; ++i)
        services.push_back({static_cast<uint16_t>(1 + i), tsb::serviceDescriptor(0x01, "A provider", "Service " + std::to_string(i))});
    const tsb::Bytes patSection = tsb::pat(programs);
    const tsb::Bytes pmtSection = tsb::pmt(1, 0x300, streams);
    const tsb::Bytes sdtSection = tsb::sdt(services);

    struct Case {
        const char* table;
        uint16_t pid;
        tsb::Bytes section;
        std::function<bool()> decoded;
    };
    const std::vector<Case> cases = {
        {"PAT", 0, patSection, [&] { return psi->PatDone() && psi->PatProgramCount() == 60; }},
        {"PMT", 0x101, pmtSection,
         [&] { return psi->PmtDone(0x101) && psi->CurrentPmt(0x101)->streams.size() == 40; }},
        {"SDT", 0x11, sdtSection, [&] { return psi->SdtDone() && psi->Service(8) && psi->Service(8)->name == "Service 7"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        psi = std::make_unique<PsiParser>();
        // Only the PMT needs its PID announced first; the PAT and SDT are read on their fixed
        // PIDs.
        if (c.pid == 0x101)
            announce(1, 0x101);
        const auto packets = tsb::packed(c.pid, {c.section, c.section});
        const size_t endPacket = (c.section.size() - 183) / 184 + 1;  // where the first copy ends
        ASSERT_LT(endPacket + 1, packets.size());
        // 0x40 in byte 1 is the payload unit start bit, showing that the second copy starts in
        // this packet.
        ASSERT_EQ(packets[endPacket][1] & 0x40, 0x40) << "the second copy begins in that packet";
        ASSERT_GT(packets[endPacket][4], 0) << "after the end of the first";
        // Feeding stops at the packet where the first copy ends, so the first copy can only be
        // completed by the bytes that come before the pointer field.
        for (size_t i = 0; i <= endPacket; ++i)
            psi->DispatchTsPacket(packets[i].data());
        EXPECT_TRUE(c.decoded());
        // No CRC error means none of the second copy's bytes were mixed into the first.
        EXPECT_EQ(psi->Counters().PatCrcErrorCount + psi->Counters().PmtCrcErrorCount + psi->Counters().SdtCrcErrorCount, 0);
        // The rest of the stream changes nothing.
        for (size_t i = endPacket + 1; i < packets.size(); ++i)
            psi->DispatchTsPacket(packets[i].data());
        // Completing the second copy must leave the decoded table as it was and count no error.
        EXPECT_TRUE(c.decoded());
        EXPECT_EQ(psi->Counters().PatCrcErrorCount + psi->Counters().PmtCrcErrorCount + psi->Counters().SdtCrcErrorCount, 0);
    }
}

// A section longer than 2 * 184 bytes needs at least three packets.
TEST_F(PsiParserTest, PmtSpanningSeveralPackets) {
    announce();
    std::vector<tsb::Es> streams;
    for (uint16_t i = 0; i < 40; ++i)
        streams.push_back({0x04, static_cast<uint16_t>(0x200 + i), tsb::descriptor(0x0A, {'d', 'e', 'u', 0})});
    const tsb::Bytes s = tsb::pmt(1, 0x200, streams);
    ASSERT_GT(s.size(), 2 * 184u);
    feed(0x100, s);
    ASSERT_TRUE(psi->PmtDone(0x100));
    EXPECT_EQ(psi->CurrentPmt(0x100)->streams.size(), 40u);
}

// The first ES entry starts at byte 12 (3 + 5 header bytes, 2 for the PCR PID, 2 for the program
// info length). Its bytes 3 and 4 hold the ES info length, and 0xFFFF gives 0xFFF. The CRC is
// refreshed, so the section is rejected for its length alone. Not even the program number is
// recorded.
TEST_F(PsiParserTest, EsInfoLengthPastTheSectionIsNotTaken) {
    announce();
    tsb::Bytes s = tsb::pmt(1, 0x101, {{0x02, 0x101, {1, 2, 3, 4}}});
    // ES info length 4 -> 0xFFF, then a good CRC again.
    s[12 + 3] = 0xFF;
    s[12 + 4] = 0xFF;
    s = tsb::withFreshCrc(s);
    feed(0x100, s);
    EXPECT_FALSE(psi->PmtDone(0x100));
    EXPECT_EQ(psi->Counters().PmtCrcErrorCount, 0);
    EXPECT_EQ(psi->ProgramNumberCount(), 0);
}

TEST_F(PsiParserTest, ProgramInfoLengthPastTheSectionIsNotTaken) {
    announce();
    tsb::Bytes s = tsb::pmt(1, 0x101, {});
    // 0xF3FF keeps the 12-bit program info length at 0x3FF, far past the section's end.
    s[10] = 0xF3;
    s[11] = 0xFF;
    s = tsb::withFreshCrc(s);
    feed(0x100, s);
    EXPECT_FALSE(psi->PmtDone(0x100));
}

// Type 0x01 and 0x1F map to named service types, and 0x55 gives "unknown Service". An empty name
// reads "not indicated". A single section (last section 0) means the SDT is no longer wanted.
TEST_F(PsiParserTest, SdtNamesProvidersAndTypes) {
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "Prov", "Name one")},
                         {2, tsb::serviceDescriptor(0x1F, "Prov", "")},
                         {3, tsb::serviceDescriptor(0x55, "", "Three")}}));
    ASSERT_TRUE(psi->SdtDone());
    EXPECT_FALSE(psi->SdtWanted());
    EXPECT_EQ(psi->Counters().SdtSectionCount, 1);
    EXPECT_EQ(psi->Service(1)->name, "Name one");
    EXPECT_EQ(psi->Service(1)->provider, "Prov");
    EXPECT_EQ(psi->Service(1)->type, "Digital Television Service");
    EXPECT_EQ(psi->Service(2)->name, "not indicated");
    EXPECT_EQ(psi->Service(2)->type, "HEVC Digital Television Service");
    EXPECT_EQ(psi->Service(3)->type, "unknown Service");
    EXPECT_EQ(psi->Service(4), nullptr);
}

// 0x05, the newline 0x0A and 0xE9 fall outside 0x20..0x7F and are dropped from the names.
TEST_F(PsiParserTest, SdtKeepsOnlyBytes20To7F) {
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "\x05" "ABC", "Caf\xE9\x0A" "1")}}));
    EXPECT_EQ(psi->Service(1)->provider, "ABC");
    EXPECT_EQ(psi->Service(1)->name, "Caf1");
}

// Section 0 of 1 is decoded but leaves the SDT wanted. Section 1 after it is not taken: no packet
// or section is counted, and service 2 never appears.
TEST_F(PsiParserTest, SdtFirstOfTwoSectionsLeavesSdtWanted) {
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "P", "N")}}, 0, 1));
    EXPECT_TRUE(psi->SdtDone());
    EXPECT_TRUE(psi->SdtWanted());
    const uint16_t packets = psi->Counters().SdtPacketCount;
    feed(0x11, tsb::sdt({{2, tsb::serviceDescriptor(0x01, "P", "Two")}}, 1, 1));
    EXPECT_EQ(psi->Service(2), nullptr);
    EXPECT_EQ(psi->Counters().SdtPacketCount, packets);
    EXPECT_EQ(psi->Counters().SdtSectionCount, 1);
}

// Table id 0x46 is dropped before packet counting and opens no assembly. The following 0x42 SDT is
// taken as usual.
TEST_F(PsiParserTest, SdtOfAnotherStreamIsDropped) {
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "P", "Other")}}, 0, 0, 0x46));
    EXPECT_EQ(psi->Counters().SdtPacketCount, 0);
    EXPECT_FALSE(psi->SdtAssembly().inProgress);
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "P", "Actual")}}));
    EXPECT_EQ(psi->Service(1)->name, "Actual");
}

// When a service's first descriptor is not a service descriptor, tag 0x4C and any other tag each
// produce their own memo line. The provider and name stay "?".
TEST_F(PsiParserTest, SdtOtherFirstDescriptorsAreNoted) {
    feed(0x11, tsb::sdt({{1, tsb::descriptor(0x4C, {0, 1})}, {2, tsb::descriptor(0x4D, {0})}}));
    ASSERT_EQ(memo.size(), 2u);
    EXPECT_EQ(memo[0], "Timeshift Service descriptor tag $4C trouvé dans SDT mais non décodé");
    EXPECT_EQ(memo[1], "Service descriptor tag pas trouvé: 4D");
    EXPECT_EQ(psi->Service(1)->name, "?");
    EXPECT_EQ(psi->Service(2)->provider, "?");
}

// Service ids of 60000 and up need all 16 bits. Type 0x19 maps to the advanced codec HD type.
TEST_F(PsiParserTest, SdtSpanningPacketsWithLargeServiceIds) {
    std::vector<tsb::Service> services;
    for (uint16_t i = 0; i < 8; ++i)
        services.push_back({static_cast<uint16_t>(60000 + i),
                            tsb::serviceDescriptor(0x19, "A provider name of forty characters ....",
                                                   "Service " + std::to_string(i) + " with a long, long name")});
    const tsb::Bytes s = tsb::sdt(services);
    ASSERT_GT(s.size(), 3 * 184u);
    feed(0x11, s);
    ASSERT_TRUE(psi->SdtDone());
    EXPECT_EQ(psi->Service(60007)->name, "Service 7 with a long, long name");
    EXPECT_EQ(psi->Service(60000)->type, "Advanced codec HD Digital Television Service");
}

TEST_F(PsiParserTest, SdtNameLengthsPastTheDescriptorLeaveQuestionMarks) {
    tsb::Bytes d = tsb::serviceDescriptor(0x01, "Prov", "Name");
    // A descriptor length of 4 cuts off part of the provider and the name, so the name is not read
    // and stays "?".
    d[1] = 4;  // descriptor length shorter than its names
    feed(0x11, tsb::sdt({{9, d}}));
    ASSERT_TRUE(psi->SdtDone());
    EXPECT_EQ(psi->Service(9)->name, "?");
}

TEST_F(PsiParserTest, SdtLoopLengthPastTheSectionStopsTheServices) {
    tsb::Bytes s = tsb::sdt({{1, tsb::serviceDescriptor(0x01, "P", "N")}, {2, tsb::serviceDescriptor(0x01, "P", "M")}});
    // The SDT header takes 11 bytes. In the first service entry, byte 3 carries the loop length's
    // upper four bits in its low nibble, so 0x8F puts the length far past the end. The section is
    // still taken, but the walk stops before service 2.
    s[11 + 3] = 0x8F;  // first service's loop length: 0xF.. far past the end
    s = tsb::withFreshCrc(s);
    feed(0x11, s);
    ASSERT_TRUE(psi->SdtDone());
    EXPECT_EQ(psi->Service(2), nullptr);
}

TEST_F(PsiParserTest, PacketsWithoutPayloadAndBadAdaptationFields) {
    // adaptationPacket(pid, control, length): control 2 means adaptation field only. A length of
    // 183 fills the packet, which counts only as having no payload.
    psi->DispatchTsPacket(tsb::adaptationPacket(0x300, 2, 183).data());
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 1);
    EXPECT_EQ(psi->Counters().PsiBadPacketCount, 0);
    // An adaptation field that stops short of the packet's end is counted both as no payload and
    // as a bad packet.
    psi->DispatchTsPacket(tsb::adaptationPacket(0x300, 2, 100).data());  // does not reach the end
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 2);
    EXPECT_EQ(psi->Counters().PsiBadPacketCount, 1);
    psi->DispatchTsPacket(tsb::adaptationPacket(0x300, 3, 190).data());  // longer than the packet
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 3);
    EXPECT_EQ(psi->Counters().PsiBadPacketCount, 2);
    tsb::Packet p = tsb::nullPacket();
    // 0x46 in place of the 0x47 sync byte counts as a sync error and as a bad packet.
    p[0] = 0x46;
    psi->DispatchTsPacket(p.data());
    EXPECT_EQ(psi->Counters().PsiSyncErrorCount, 1);
    EXPECT_EQ(psi->Counters().PsiBadPacketCount, 3);
}

TEST_F(PsiParserTest, PrivateDataPastThePacketEndsTheParse) {
    tsb::Packet p = tsb::adaptationPacket(0x300, 3, 10);
    // Flag 0x02 announces transport private data, whose length byte of 200 runs past the packet.
    // The parse stops, and the packet is counted as having no payload.
    p[5] = 0x02;   // transport private data
    p[6] = 200;    // longer than the packet
    psi->DispatchTsPacket(p.data());
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 1);
}

TEST_F(PsiParserTest, PayloadAfterAdaptationFieldIsParsed) {
    const auto packets = tsb::packets(0, tsb::pat({{1, 0x100}}));
    tsb::Packet p = packets[0];
    // Move the payload behind an adaptation field of 2 bytes.
    tsb::Packet q;
    q.fill(0xFF);
    std::copy_n(p.begin(), 4, q.begin());
    // 0x30 sets both adaptation field control bits. A 2-byte field (a flags byte and a stuffing
    // byte) then pushes the payload to byte 7. That leaves room for 181 payload bytes, enough for
    // this one-program PAT.
    q[3] = static_cast<uint8_t>((q[3] & 0xCF) | 0x30);
    q[4] = 2;
    q[5] = 0;
    q[6] = 0xFF;
    std::copy_n(p.begin() + 4, 181, q.begin() + 7);
    psi->DispatchTsPacket(q.data());
    EXPECT_TRUE(psi->PatDone());
}

TEST_F(PsiParserTest, CountersWrap) {
    // An error counter shows 0..65534; a packet counter runs round after 65535.
    const tsb::Packet badPat = tsb::packets(0, tsb::pat({{1, 0x100}}, 1, 0, false)).front();
    for (int i = 0; i < 65534; ++i)
        psi->DispatchTsPacket(badPat.data());
    EXPECT_EQ(psi->Counters().PatCrcErrorCount, 65534);
    psi->DispatchTsPacket(badPat.data());
    // The 65535th CRC error brings the counter back to 0.
    EXPECT_EQ(psi->Counters().PatCrcErrorCount, 0);
    const tsb::Packet noPayload = tsb::adaptationPacket(0x300, 2, 183);
    for (int i = 0; i < 65535; ++i)
        psi->DispatchTsPacket(noPayload.data());
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 65535);
    psi->DispatchTsPacket(noPayload.data());
    // The no-payload counter does reach 65535 and wraps to 0 only on the next packet.
    EXPECT_EQ(psi->Counters().TsNoPayloadCount, 0);
}

// Two null packets on 0x1FFF count as one PID, and the PAT on PID 0 is the second.
TEST_F(PsiParserTest, DistinctPidsAreCounted) {
    psi->DispatchTsPacket(tsb::nullPacket().data());
    psi->DispatchTsPacket(tsb::nullPacket().data());
    announce();
    EXPECT_EQ(psi->DistinctPidCount(), 2);
    EXPECT_TRUE(psi->PidSeen(0x1FFF));
}

TEST_F(PsiParserTest, ResetForgetsEverything) {
    announce();
    feed(0x100, tsb::pmt(1, 0x101, {{0x06, 0x102, tsb::descriptor(0x0A, {'e', 'n', 'g', 0})}}));
    feed(0x11, tsb::sdt({{1, tsb::serviceDescriptor(0x01, "P", "N")}}));
    // The two resets together clear the PAT, PMTs, SDT and PID records. The PAT version returns to
    // 0xFF and the SDT is wanted again.
    psi->ResetDvbTables();
    psi->ResetAnalysisState();
    EXPECT_EQ(psi->ProgramNumberCount(), 0);
    EXPECT_EQ(psi->ProgramPmtPid(1), NullPid);
    EXPECT_EQ(psi->PidRecords(0x100).kind, PidUnknown);
    EXPECT_EQ(psi->PidRecords(0x102).kind, PidUnknown);
    EXPECT_TRUE(psi->PidRecords(0x102).language.empty());
    EXPECT_EQ(psi->CurrentPmt(0x100), nullptr);
    EXPECT_EQ(psi->Service(1), nullptr);
    EXPECT_FALSE(psi->PatDone());
    EXPECT_TRUE(psi->SdtWanted());
    EXPECT_EQ(psi->CurrentPat().version, 0xFF);
}

// The input is UTF-8. Control bytes, DEL, U+00E9 and U+0178 are dropped, while U+0180 and the euro
// sign are kept.
TEST(FilterPrintableChars, KeepsAsciiAndCharactersAbove178) {
    EXPECT_EQ(FilterPrintableChars("A\x01" "b~\x7F"), "Ab~");
    EXPECT_EQ(FilterPrintableChars("caf\xC3\xA9"), "caf");           // U+00E9 dropped
    EXPECT_EQ(FilterPrintableChars("\xC6\x80x"), "\xC6\x80x");        // U+0180 kept
    EXPECT_EQ(FilterPrintableChars("\xC5\xB8" "y"), "y");             // U+0178 dropped
    EXPECT_EQ(FilterPrintableChars("\xE2\x82\xAC"), "\xE2\x82\xAC");  // euro sign kept
}

TEST(AnalyseTS, ParsesTheCaptureBufferUpToItsCount) {
    StreamState st;
    InitAnalyseTS(st);
    std::vector<tsb::Packet> packets = tsb::packets(0, tsb::pat({{1, 0x100}}));
    for (const auto& p : tsb::packets(0x100, tsb::pmt(1, 0x101, {{0x02, 0x101, {}}})))
        packets.push_back(p);
    while (packets.size() < 7)
        packets.push_back(tsb::nullPacket());
    // Seven 188-byte packets fill one capture block, and the packets are copied into it in order.
    TsBlock block;
    for (size_t i = 0; i < 7; ++i)
        std::memcpy(block.data() + i * 188, packets[i].data(), 188);
    st.AnalysisMax = 10;
    st.AnalysisCaptureOn = 1;
    // With capture on, the first block is reported as First. AnalyseTS then parses it into the
    // shared parser that Psi() returns.
    EXPECT_EQ(CaptureBlock(st, block.data()), CaptureResult::First);
    AnalyseTS(st);
    EXPECT_EQ(Psi().ProgramNumberCount(), 1);
    // InitAnalyseTS resets the analysis count, empties the shared parser and clears the capture
    // buffer's first byte.
    InitAnalyseTS(st);
    EXPECT_EQ(st.AnalysisCount.load(), 0);
    EXPECT_EQ(Psi().ProgramNumberCount(), 0);
    EXPECT_EQ(AnalysisBuffer[0][0], 0);
}

}  // namespace
