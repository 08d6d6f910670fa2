// The bridge wrapper: statuses, error texts and dialogs, buffers and channel flags.

#include "box_fixture.h"

using namespace hw;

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

TEST(ShowFtError, DialogOnlyWhileSwitchedOnAndOnFailure) {
    testsupport::ScopedNotifier notifier;
    ShowFtErrors = 1;
    ShowFtError("FT_OpenA", 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
    ShowFtError("FT_OpenA", 3);
    ShowFtError("FT_OpenA", 18);  // outside the table: an empty dialog
    EXPECT_EQ(notifier.recorder.messages(), (QStringList{"FT_OpenA - Device not opened...", ""}));
    notifier.recorder.clear();
    ShowFtErrors = 0;
    ShowFtError("FT_OpenA", 3);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

using FtdiLinkTest = EmulatedBoxTest;

TEST_F(FtdiLinkTest, FailedReadOnChannelAShowsItsLabelWhileErrorsAreOn) {
    CloseChannelA();
    ShowFtErrors = 1;
    EXPECT_EQ(FtReadA(4), 0u);
    EXPECT_EQ(notifier.recorder.messages(), (QStringList{"FT_Read A - Invalid handle..."}));
}

TEST_F(FtdiLinkTest, FailedReadOnChannelBIsSilentOnceErrorsAreOff) {
    ShowFtErrors = 0;
    EXPECT_EQ(FtReadB(TsBlockSize), 0u);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

TEST_F(FtdiLinkTest, OpeningABusyDeviceLeavesTheFlagAndShowsNothing) {
    install(emu::defaultBox(), false);
    box->setDeviceBusy(0, true);
    DeviceIndexA = 0;
    OpenA();
    EXPECT_EQ(ChannelAOpen, 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());
}

TEST_F(FtdiLinkTest, ClosingANeverOpenedChannelOnlyClearsItsFlag) {
    ShowFtErrors = 1;
    ASSERT_EQ(ChannelBOpen, 0);
    CloseChannelB();
    EXPECT_EQ(ChannelBOpen, 0);
    EXPECT_TRUE(notifier.recorder.messages().isEmpty());  // the library was not called
    CloseChannelA();
    EXPECT_EQ(ChannelAOpen, 0);
    EXPECT_EQ(FtCloseA(), d2xx::FT_INVALID_HANDLE);
}

TEST_F(FtdiLinkTest, DescriptionKeepsItsValueWhenAListingFails) {
    ASSERT_EQ(GetFTDeviceDescription(1), 0u);
    EXPECT_EQ(FtDescription, "Varkendaler B");
    EXPECT_NE(GetFTDeviceDescription(7), 0u);
    EXPECT_EQ(FtDescription, "Varkendaler B");
}

TEST_F(FtdiLinkTest, ReadsAndWritesAreCutToTheirBuffers) {
    // A reply larger than receive buffer A stays queued beyond the first 1024 bytes.
    MpsseQueueLength = 0;
    for (int i = 0; i < 600; ++i)
        MpsseQueueByte(0xAA);
    EXPECT_EQ(MpsseQueueLength, 600u);
    for (int i = 0; i < 600; ++i)
        MpsseQueueByte(0xAA);
    EXPECT_EQ(MpsseQueueLength, CommandBufferSize);  // the rest is refused
    MpsseQueueByte(0x87);
    MpsseFlush();
    clock.advance(2000);
    ASSERT_EQ(FtGetQueueStatusA(), 0u);
    EXPECT_EQ(QueueBytesA, 2 * CommandBufferSize);
    EXPECT_EQ(FtReadA(5000), ReceiveBufferASize);
}
