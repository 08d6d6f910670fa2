// The bridge wrapper: statuses, error texts and dialogs, buffers and channel flags.

#include "box_fixture.h"

using namespace hw;

// Each status's expected text is the label followed by its table entry; status 0 and status 18,
// which lies past the table's end, both give an empty string.
TEST(FtErrorText, LabelPlusTheStatusText) {
    const struct {
        d2xx::FT_STATUS status;
        const char* text;
    } cases[] = {
        {0, ""},
        {1, "FT_Read A - Invalid handle..."},
        {4, "FT_Read A - General IO error..."},
        {8, "FT_Read A Device not opened for erase..."},
        {9, "FT_Read A Device not opened for write..."},
        {17, "FT_Read A - Other error ..."},
        {18, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FtErrorText("FT_Read A", c.status), QString::fromLatin1(c.text)) << c.status;
}

// Status 0 shows nothing, and a failure opens a dialog only while the link's ShowFtErrors is
// nonzero, as the second half checks after switching it to 0.
TEST(ShowFtError, DialogOnlyWhileSwitchedOnAndOnFailure) {
    testsupport::ScopedNotifier notifier;
    FtdiLink link;
    ShowFtError(link, "FT_OpenA", 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
    ShowFtError(link, "FT_OpenA", 3);
    ShowFtError(link, "FT_OpenA", 18);  // outside the table: an empty dialog
    EXPECT_EQ(notifier.recorder.messages(), (QStringList{"FT_OpenA - Device not opened...", ""}));
    notifier.recorder.clear();
    link.ShowFtErrors = 0;
    ShowFtError(link, "FT_OpenA", 3);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

using FtdiLinkTest = EmulatedBoxTest;

TEST_F(FtdiLinkTest, FailedReadOnChannelAShowsItsLabelWhileErrorsAreOn) {
    // The channel is closed first so that the read meets an invalid handle: it returns no bytes
    // and the dialog carries the read's label.
    CloseChannelA(link());
    link().ShowFtErrors = 1;
    EXPECT_EQ(FtReadA(link(), 4), 0u);
    EXPECT_EQ(notifier.recorder.messages(), (QStringList{"FT_Read A - Invalid handle..."}));
}

TEST_F(FtdiLinkTest, FailedReadOnChannelBIsSilentOnceErrorsAreOff) {
    link().ShowFtErrors = 0;
    EXPECT_EQ(FtReadB(link(), TsBlockSize), 0u);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

// A busy device makes OpenA fail quietly: the open flag stays 0 and no dialog is recorded.
TEST_F(FtdiLinkTest, OpeningABusyDeviceLeavesTheFlagAndShowsNothing) {
    install(emu::defaultBox(), false);
    box->setDeviceBusy(0, true);
    link().DeviceIndexA = 0;
    OpenA(link());
    EXPECT_EQ(link().ChannelAOpen, 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

TEST_F(FtdiLinkTest, ClosingANeverOpenedChannelOnlyClearsItsFlag) {
    link().ShowFtErrors = 1;
    ASSERT_EQ(link().ChannelBOpen, 0);
    CloseChannelB(link());
    EXPECT_EQ(link().ChannelBOpen, 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());  // the library was not called
    CloseChannelA(link());
    EXPECT_EQ(link().ChannelAOpen, 0);
    // With the handle gone, a direct close reports an invalid handle.
    EXPECT_EQ(FtCloseA(link()), d2xx::FT_INVALID_HANDLE);
}

TEST_F(FtdiLinkTest, DescriptionKeepsItsValueWhenAListingFails) {
    ASSERT_EQ(GetFTDeviceDescription(link(), 1), 0u);
    EXPECT_EQ(link().FtDescription, "Varkendaler B");
    // Index 7 has no listing, so the call returns a nonzero status and the description read from
    // index 1 stays.
    EXPECT_NE(GetFTDeviceDescription(link(), 7), 0u);
    EXPECT_EQ(link().FtDescription, "Varkendaler B");
}

TEST_F(FtdiLinkTest, ReadsAndWritesAreCutToTheirBuffers) {
    // A reply larger than receive buffer A stays queued beyond the first 1024 bytes.
    link().MpsseQueueLength = 0;
    for (int i = 0; i < 600; ++i)
        MpsseQueueByte(link(), 0xAA);
    EXPECT_EQ(link().MpsseQueueLength, 600u);
    // Another 600 bytes would make 1200, but the queue stops at CommandBufferSize.
    for (int i = 0; i < 600; ++i)
        MpsseQueueByte(link(), 0xAA);
    EXPECT_EQ(link().MpsseQueueLength, CommandBufferSize);  // the rest is refused
    MpsseQueueByte(link(), 0x87);
    MpsseFlush(link());
    // The clock is moved on so that the engine's reply is queued before the status is read.
    clock.advance(2000);
    ASSERT_EQ(FtGetQueueStatusA(link()), 0u);
    // Each 0xAA is a bad command that the engine answers with two bytes, so the reply is twice the
    // queued count.
    EXPECT_EQ(link().QueueBytesA, 2 * CommandBufferSize);
    // A 5000-byte read returns at most ReceiveBufferASize bytes, and the rest stays queued.
    EXPECT_EQ(FtReadA(link(), 5000), ReceiveBufferASize);
}
