// The section layer: the checked view, sealing and the packetiser.

#include "stream/psi_section.h"

#include "ts_builder.h"

#include <gtest/gtest.h>

using namespace stream;

TEST(SectionView, HeaderOfASealedSection) {
    const tsb::Bytes s = tsb::section(0x02, tsb::header(0x1234, 7, false, 2, 3));
    const auto view = SectionView::at(s.data(), s.size());
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), s.size());
    EXPECT_TRUE(view->holdsHeader());
    EXPECT_TRUE(view->crcGood());
    EXPECT_EQ(view->tableId(), 0x02);
    EXPECT_EQ(view->sectionSyntaxIndicator(), 1);
    EXPECT_EQ(view->tableIdExtension(), 0x1234);
    EXPECT_EQ(view->version(), 7);
    EXPECT_EQ(view->currentNext(), 0);
    EXPECT_EQ(view->sectionNumber(), 2);
    EXPECT_EQ(view->lastSectionNumber(), 3);
    EXPECT_EQ(view->crcStart(), s.size() - 4);
    EXPECT_EQ(view->be16(view->crcStart() + 3), 0);  // a field past the end reads 0

    tsb::Bytes bad = s;
    bad[4] ^= 0x80;
    EXPECT_FALSE(SectionView::at(bad.data(), bad.size())->crcGood());
}

TEST(SectionView, RefusesSectionsThatRunPastTheBytes) {
    const tsb::Bytes s = tsb::section(0x00, tsb::header(1));
    EXPECT_FALSE(SectionView::at(s.data(), s.size() - 1));
    EXPECT_FALSE(SectionView::at(s.data(), 2));
    const uint8_t tooShort[] = {0x00, 0xB0, 0x05, 0, 1, 0xC1, 0, 0};  // no room for a CRC
    const auto view = SectionView::at(tooShort, sizeof tooShort);
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->holdsHeader());
}

TEST(Packetiser, ContinuityRunsOnAndSectionsPackBackToBack) {
    const tsb::Bytes big(400, 0x5A);
    uint8_t cc = 14;
    const auto packets = packetiseSection(0x1FF0, big, cc);
    ASSERT_EQ(packets.size(), 3u);  // 183 + 184 + 33
    EXPECT_EQ(cc, 1);
    EXPECT_EQ(packets[0][1], 0x40 | 0x1F);
    EXPECT_EQ(packets[0][3] & 0x0F, 14);
    EXPECT_EQ(packets[1][1] & 0x40, 0);
    EXPECT_EQ(packets[2][3] & 0x0F, 0);
    EXPECT_EQ(packets[2][4 + 33], 0xFF);  // stuffing after the section

    // The second section begins in the first packet's payload: it starts no packet of its own.
    const tsb::Bytes first(100, 0x11), second(150, 0x22);
    cc = 0;
    const auto packed = packetiseSections(0x100, {first, second}, cc);
    ASSERT_EQ(packed.size(), 2u);
    EXPECT_EQ(packed[0][4], 0);    // pointer to the first section
    EXPECT_EQ(packed[1][1] & 0x40, 0);
}
