// The parser against ffprobe -show_programs on the fixtures that tools/make-fixtures.sh
// makes: the same programs, PMT and PCR PIDs, elementary PIDs, stream types, service and
// provider names.
#include "stream/psi_report.h"
#include "test_data.h"
#include "ts_builder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <map>

using namespace stream;

namespace {

// ffprobe shows the stream type as the codec tag, except where a registration descriptor
// gives a format identifier; the parser then types the stream from its descriptors.
uint8_t expectedStreamType(const QJsonObject& stream) {
    bool ok = false;
    const uint32_t tag = stream["codec_tag"].toString().toUInt(&ok, 16);
    if (ok && tag <= 0xFF)
        return static_cast<uint8_t>(tag);
    const QString codec = stream["codec_name"].toString();
    if (codec == "ac3")
        return 0x81;
    if (codec == "eac3")
        return 0x87;
    if (codec == "hevc")
        return 0x24;
    return 0xFF;
}

void compareWithFfprobe(const std::string& name, ScanReport& report) {
    const std::string path = testdata::fixture(name);
    std::string error;
    ASSERT_TRUE(ScanTransportStreamFile(path, report, error)) << error;
    const QJsonDocument probe = testdata::ffprobe({"-show_programs", "-of", "json", QString::fromStdString(path)});
    ASSERT_TRUE(probe.isObject()) << "ffprobe gave nothing for " << path;
    const QJsonArray programs = probe["programs"].toArray();
    ASSERT_FALSE(programs.isEmpty());
    ASSERT_EQ(report.programs.size(), static_cast<size_t>(programs.size())) << name;

    std::map<uint16_t, const ProgramReport*> ours;
    for (const ProgramReport& p : report.programs)
        ours[p.programNumber] = &p;
    for (const QJsonValue& value : programs) {
        const QJsonObject program = value.toObject();
        const auto number = static_cast<uint16_t>(program["program_num"].toInt());
        SCOPED_TRACE(name + " program " + std::to_string(number));
        ASSERT_TRUE(ours.count(number));
        const ProgramReport& p = *ours[number];
        EXPECT_EQ(p.pmtPid, program["pmt_pid"].toInt());
        EXPECT_EQ(p.pcrPid, program["pcr_pid"].toInt());
        const QJsonObject tags = program["tags"].toObject();
        EXPECT_EQ(p.serviceName, tags["service_name"].toString().toStdString());
        EXPECT_EQ(p.provider, tags["service_provider"].toString().toStdString());
        const QJsonArray streams = program["streams"].toArray();
        ASSERT_EQ(p.streams.size(), static_cast<size_t>(streams.size()));
        for (int i = 0; i < streams.size(); ++i) {
            const QJsonObject s = streams[i].toObject();
            bool ok = false;
            const uint32_t pid = s["id"].toString().toUInt(&ok, 16);
            ASSERT_TRUE(ok);
            EXPECT_EQ(p.streams[i].pid, pid);
            EXPECT_EQ(p.streams[i].streamType, expectedStreamType(s)) << "PID " << pid << " " << s["codec_name"].toString().toStdString();
        }
    }
}

TEST(PsiFixtures, TwoProgramsAgreeWithFfprobe) {
    REQUIRE_FIXTURE("two_programs.ts");
    ScanReport report;
    compareWithFfprobe("two_programs.ts", report);
    EXPECT_EQ(report.patCrcErrors, 0);
    EXPECT_EQ(report.misalignedCount, 0);
}

TEST(PsiFixtures, ManyProgramsWithAnSdtOverSeveralPackets) {
    REQUIRE_FIXTURE("many_programs.ts");
    ScanReport report;
    compareWithFfprobe("many_programs.ts", report);
    EXPECT_EQ(report.programs.size(), 7u);
    EXPECT_GT(report.sdtSectionBytes, 2 * 184) << "the SDT should span several packets";
}

TEST(PsiFixtures, LongPmtOverSeveralPackets) {
    REQUIRE_FIXTURE("long_pmt.ts");
    ScanReport report;
    compareWithFfprobe("long_pmt.ts", report);
    ASSERT_EQ(report.programs.size(), 1u);
    EXPECT_EQ(report.programs[0].streams.size(), 37u);
    EXPECT_GT(report.programs[0].pmtSectionBytes, 2 * 184) << "the PMT should span several packets";
}

TEST(PsiFixtures, PrivateAudioIsTypedFromItsDescriptors) {
    REQUIRE_FIXTURE("private_audio.ts");
    ScanReport report;
    compareWithFfprobe("private_audio.ts", report);
    ASSERT_EQ(report.programs.size(), 1u);
    ASSERT_EQ(report.programs[0].streams.size(), 3u);
    EXPECT_EQ(report.programs[0].streams[1].streamType, 0x81);
    EXPECT_EQ(report.programs[0].streams[2].streamType, 0x87);
}

TEST(PsiFixtures, BadCrcIsCountedAndTheNextPatIsTaken) {
    REQUIRE_FIXTURE("bad_crc.ts");
    ScanReport report;
    compareWithFfprobe("bad_crc.ts", report);
    EXPECT_EQ(report.patCrcErrors, 1);
    EXPECT_EQ(report.pmtCrcErrors, 0);
    EXPECT_EQ(report.sdtCrcErrors, 0);
}

// Writes the packets to a file in `dir` and scans it.
bool scanPackets(const QTemporaryDir& dir, const std::vector<tsb::Packet>& packets, ScanReport& report) {
    const std::string path = dir.filePath("scan.ts").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        for (const tsb::Packet& p : packets)
            out.write(reinterpret_cast<const char*>(p.data()), std::streamsize(p.size()));
    }
    std::string error;
    const bool scanned = ScanTransportStreamFile(path, report, error);
    EXPECT_TRUE(scanned) << error;
    return scanned;
}

TEST(PsiScan, ReadsEachBlockOnceAndFindsAPmtThatCameBeforeThePat) {
    // One program; its PMT sent before the PAT, after it, or both; then nulls to whole blocks.
    using tsb::Packet;
    const std::vector<Packet> pat = tsb::packets(0x0000, tsb::pat({{7, 0x0100}}));
    const std::vector<Packet> pmt = tsb::packets(0x0100, tsb::pmt(7, 0x0101, {{0x1B, 0x0101, {}}, {0x0F, 0x0102, {}}}));
    const struct {
        const char* what;
        std::vector<std::vector<Packet>> order;
    } cases[] = {
        {"PAT first", {pat, pmt}},
        {"PMT first", {pmt, pat}},
        {"PMT around the PAT", {pmt, pat, pmt}},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Packet> all;
        for (const auto& part : c.order)
            all.insert(all.end(), part.begin(), part.end());
        while (all.size() % stream::TsPacketsPerBlock != 0 || all.size() < 4 * stream::TsPacketsPerBlock)
            all.push_back(tsb::nullPacket());
        ScanReport report;
        ASSERT_TRUE(scanPackets(dir, all, report));
        EXPECT_EQ(report.bytes, all.size() * stream::TsPacketSize);
        EXPECT_EQ(report.alignedBlocks, all.size() / stream::TsPacketsPerBlock);
        ASSERT_EQ(report.programs.size(), 1u);
        EXPECT_EQ(report.programs[0].pmtPid, 0x0100);
        ASSERT_EQ(report.programs[0].streams.size(), 2u);
        EXPECT_EQ(report.programs[0].streams[1].pid, 0x0102);
    }
}

// The scan reads until its tables are complete (the PAT, a PMT for each of its programs and
// the SDT) and no further; a PMT still missing keeps it reading to the end of the file.
TEST(PsiScan, StopsReadingOnceItsTablesAreComplete) {
    using tsb::Packet;
    const std::vector<Packet> pat = tsb::packets(0x0000, tsb::pat({{7, 0x0100}, {8, 0x0200}}));
    const std::vector<Packet> pmt7 = tsb::packets(0x0100, tsb::pmt(7, 0x0101, {{0x1B, 0x0101, {}}}));
    const std::vector<Packet> pmt8 = tsb::packets(0x0200, tsb::pmt(8, 0x0201, {{0x02, 0x0201, {}}}));
    const std::vector<Packet> sdt = tsb::packets(
        0x0011, tsb::sdt({{7, tsb::serviceDescriptor(1, "P", "Seven")}, {8, tsb::serviceDescriptor(1, "P", "Eight")}}));
    const std::vector<Packet> nulls(stream::TsPacketsPerBlock * 50, tsb::nullPacket());
    const struct {
        const char* what;
        std::vector<std::vector<Packet>> order;
        size_t blocksRead;  // where the tables are complete (0: never, the whole file is read)
    } cases[] = {
        {"every table in the first block", {pat, pmt7, pmt8, sdt, nulls}, 1},
        {"the second PMT late", {pat, pmt7, sdt, nulls, pmt8, nulls}, 51},
        {"a program without its PMT", {pat, pmt7, sdt, nulls}, 0},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Packet> all;
        for (const auto& part : c.order) {
            all.insert(all.end(), part.begin(), part.end());
            while (all.size() % stream::TsPacketsPerBlock != 0)
                all.push_back(tsb::nullPacket());
        }
        ScanReport report;
        ASSERT_TRUE(scanPackets(dir, all, report));
        const size_t fileBlocks = all.size() / stream::TsPacketsPerBlock;
        if (c.blocksRead) {
            // Through the block that completes the tables, and a few more at most.
            EXPECT_GE(report.alignedBlocks, c.blocksRead);
            EXPECT_LT(report.alignedBlocks, c.blocksRead + 10);
            EXPECT_EQ(report.bytes, report.alignedBlocks * stream::TsBlockSize);
        } else {
            EXPECT_EQ(report.alignedBlocks, fileBlocks);
            EXPECT_EQ(report.bytes, all.size() * stream::TsPacketSize);
        }
        EXPECT_EQ(report.programs.size(), std::string(c.what) == "a program without its PMT" ? 1u : 2u);
    }
}

// Once the PAT and its PMTs are decoded, the scan waits for the SDT 6 s of the stream, reckoned
// from the bytes at the rate of the stream's clock references: here one block of 1316 bytes per
// 10 ms, a clock reference in each. A damaged SDT section gives way to the next good one.
TEST(PsiScan, WaitsForTheSdtSixSecondsOfTheStream) {
    using tsb::Packet;
    constexpr uint16_t PcrPid = 0x0101;
    constexpr size_t Blocks = 2000;  // 20 s
    constexpr size_t BlocksPerSecond = 100;
    const std::vector<tsb::Service> services = {{7, tsb::serviceDescriptor(1, "P", "Seven")}};
    const std::vector<Packet> sdt = tsb::packets(0x0011, tsb::sdt(services));
    const std::vector<Packet> damaged = tsb::packets(0x0011, tsb::sdt(services, 0, 0, 0x42, false));
    const struct {
        const char* what;
        std::vector<std::pair<double, std::vector<Packet>>> sdts;  // at these seconds after the PMT
        uint64_t restartAt = 0;  // the clock starts again from 0 at this block (0: never)
        double readSeconds;      // after the PMT
        bool named;
    } cases[] = {
        {"no SDT", {}, 0, 6.0, false},
        {"an SDT after 5 s", {{5.0, sdt}}, 0, 5.0, true},
        {"an SDT only after 8 s", {{8.0, sdt}}, 0, 6.0, false},
        {"a damaged SDT, then a good one 2 s later", {{1.0, damaged}, {3.0, sdt}}, 0, 3.0, true},
        {"no SDT, the clock starting again after 3 s", {}, 300, 6.0, false},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The tables in the first block, then a clock reference and nulls in each block; an SDT
        // takes the place of nulls.
        std::vector<Packet> all = tsb::packets(0x0000, tsb::pat({{7, 0x0100}}));
        for (const Packet& p : tsb::packets(0x0100, tsb::pmt(7, PcrPid, {{0x1B, PcrPid, {}}})))
            all.push_back(p);
        while (all.size() < stream::TsPacketsPerBlock)
            all.push_back(tsb::nullPacket());
        for (size_t b = 1; b < Blocks; ++b) {
            const uint64_t clockBlock = c.restartAt && b >= c.restartAt ? b - c.restartAt : b;
            const size_t first = all.size();
            all.push_back(tsb::clockPacket(PcrPid, 1'000'000 + clockBlock * 900));
            for (const auto& [seconds, packets] : c.sdts)
                if (b == 1 + size_t(seconds * BlocksPerSecond))
                    all.insert(all.end(), packets.begin(), packets.end());
            while (all.size() < first + stream::TsPacketsPerBlock)
                all.push_back(tsb::nullPacket());
            ASSERT_EQ(all.size(), first + stream::TsPacketsPerBlock);
        }
        ScanReport report;
        ASSERT_TRUE(scanPackets(dir, all, report));
        const double expected = 1 + c.readSeconds * BlocksPerSecond;
        EXPECT_GE(report.alignedBlocks, expected);
        EXPECT_LT(report.alignedBlocks, expected + 5);
        ASSERT_EQ(report.programs.size(), 1u);
        EXPECT_EQ(report.sdtDone, c.named);
        EXPECT_EQ(report.programs[0].serviceName, c.named ? "Seven" : "");
    }
}

}  // namespace
