// Codec change, graph reset and audio level: the handlers rebuild the graph for the new
// pair and map the PIDs again; a change in the middle of a stream plays again.

#include "stream/codec_change.h"
#include "stream/playback_state.h"
#include "stream/playback_support.h"
#include "stream/playback_volume.h"

#include "controls/wave_volume.h"

#include <functional>

using playtest::PlaybackTest;
using playtest::pumpFor;
using playtest::pumpUntil;

namespace {

// The window's controls as the handlers see them: setting a radio group's item from code
// runs its click handler when the item changes.
class FakeWindow : public stream::CodecChangeWindow {
public:
    FakeWindow(stream::VideoPanel* panel, stream::StreamState& state) : panel_(panel), state_(state) {}

    int videoCodecItem() const override { return videoItem; }
    void setVideoCodecItem(int item) override {
        if (item == videoItem)
            return;
        videoItem = item;
        ++videoClicks;
        stream::ChangeVideoCodec(*this);
    }
    int audioCodecItem() const override { return audioItem; }
    void setAudioCodecItem(int item) override {
        if (item == audioItem)
            return;
        audioItem = item;
        ++audioClicks;
        stream::ChangeAudioCodec(*this);
    }
    bool graphLedOn() const override { return led; }
    void setGraphLed(bool on) override { led = on; }
    void setCodecText(const QString& text) override { codecText = text; }
    void setFormatItem(int item) override { formatItem = item; }
    void logLine(const QString& line) override { memo << line; }
    stream::VideoPanel* videoPanel() override { return panel_; }
    void selectProgram1() override { ++program1; }
    int audioLevelPosition() const override { return level; }
    ctl::TzcWaveVolume& waveVolume() override { return volume; }
    stream::PlaybackChoice& playback() override { return choice; }
    stream::StreamState& streamState() override { return state_; }

    int videoItem = 0, audioItem = 0;
    int videoClicks = 0, audioClicks = 0;
    bool led = true;
    QString codecText;
    int formatItem = -1;
    QStringList memo;
    int program1 = 0;
    int level = 32768;
    ctl::TzcWaveVolume volume;
    stream::PlaybackChoice choice;

private:
    stream::VideoPanel* panel_;
    stream::StreamState& state_;
};

class CodecChangeTest : public PlaybackTest {
protected:
    void SetUp() override {
        PlaybackTest::SetUp();
        window = std::make_unique<FakeWindow>(panel.get(), streamState);
        stream::PlaybackChoice& c = window->choice;
        c.VideoCodec = "Mpeg2";
        c.AudioCodec = "MPA";
        c.VideoPid = 256;
        c.AudioPid = 257;
        c.AppliedVideoPid = 0x300;
        c.AppliedAudioPid = 0x301;
    }
    void TearDown() override {
        window.reset();
        PlaybackTest::TearDown();
    }
    std::unique_ptr<FakeWindow> window;
};

}  // namespace

// Choosing "H264" with "AAC" builds that pair's graph once and maps the chosen PIDs.
TEST_F(CodecChangeTest, VideoChangeBuildsThePairAndMapsTheChosenPids) {
    // The audio group shows "MPA" though the pair's audio is "AAC": following it runs the
    // audio handler, which must abandon without touching the pair.
    window->choice.AudioCodec = "AAC";
    const uint64_t builds = stream::playbackGraphBuilds();
    window->setVideoCodecItem(1);
    EXPECT_EQ(stream::playbackGraphBuilds(), builds + 1);
    EXPECT_EQ(window->audioClicks, 1);  // the audio group followed the pair, its handler abandoned
    EXPECT_EQ(window->audioItem, 1);
    EXPECT_EQ(window->choice.VideoCodec, "H264");
    EXPECT_EQ(window->codecText, "VH264 + AAC");
    EXPECT_TRUE(window->led);
    EXPECT_EQ(streamState.GraphFeedOn.load(), 1);
    EXPECT_EQ(window->formatItem, 3);
    // The graph runs on them once the worker has started it.
    ASSERT_TRUE(stream::FinishGraphChanges(10000));
    const auto stats = stream::playbackStats();
    EXPECT_EQ(stats.fileName, "decod H264AAC.grf");
    EXPECT_EQ(stats.videoPid, 256);
    EXPECT_EQ(stats.audioPid, 257);
    EXPECT_TRUE(stats.running);
    EXPECT_FALSE(stats.dotFile.isEmpty());  // the codec change registers the graph
    EXPECT_EQ(window->choice.VideoCodecChanging, 0);
}

// Choosing "AC3" while the video is "Mpeg2": no prefix, the PIDs last mapped.
TEST_F(CodecChangeTest, AudioChangeKeepsTheProgramOnScreen) {
    window->setAudioCodecItem(2);
    EXPECT_EQ(window->codecText, "Mpeg2 + AC3");
    EXPECT_EQ(window->videoClicks, 0);  // the video group already shows "Mpeg2"
    ASSERT_TRUE(stream::FinishGraphChanges(10000));
    const auto stats = stream::playbackStats();
    EXPECT_EQ(stats.fileName, "decod Mpeg2AC3.grf");
    EXPECT_EQ(stats.videoPid, 0x300);
    EXPECT_EQ(stats.audioPid, 0x301);
    EXPECT_EQ(window->choice.AudioCodecChanging, 0);
}

// An empty video codec is filled from the video group for the build and emptied again.
TEST_F(CodecChangeTest, AudioChangeFillsAnEmptyVideoCodecForTheBuildOnly) {
    window->choice.VideoCodec.clear();
    window->videoItem = 2;
    window->setAudioCodecItem(1);
    EXPECT_EQ(stream::playbackStats().fileName, "decod H265AAC.grf");
    EXPECT_EQ(window->codecText, "H265 + AAC");
    EXPECT_TRUE(window->choice.VideoCodec.isEmpty());
}

// While builds are held, a codec change frees the graph at once and builds nothing; the graph of
// the pair it asked for is built once, when the outermost hold ends, for the PIDs of that moment
// (those chosen after a video change, those last mapped after an audio change). A hold in which
// nothing asked for one builds nothing.
TEST_F(CodecChangeTest, HeldBuildsAreMadeOnceWhenTheLastHoldEnds) {
    {
        const uint64_t builds = stream::playbackGraphBuilds();
        const stream::GraphBuildsHeld idle(*window);
        EXPECT_EQ(stream::playbackGraphBuilds(), builds);
    }
    struct Case {
        std::function<void()> change;
        uint16_t stream::PlaybackChoice::*pid;  // changed while the build is held
        const char* fileName;
        int videoPid;
    };
    const Case cases[] = {
        {[&] { window->setVideoCodecItem(1); }, &stream::PlaybackChoice::VideoPid, "decod H264MPA.grf", 0x400},
        {[&] {
             window->choice.VideoCodec.clear();
             window->videoItem = 2;
             window->setAudioCodecItem(1);
         },
         &stream::PlaybackChoice::AppliedVideoPid, "decod H265AAC.grf", 0x400},
    };
    for (const Case& c : cases) {
        const uint64_t builds = stream::playbackGraphBuilds();
        {
            const stream::GraphBuildsHeld outer(*window);
            {
                const stream::GraphBuildsHeld inner(*window);
                c.change();
                EXPECT_FALSE(window->led);
                EXPECT_FALSE(stream::PlaybackGraphExists());
                EXPECT_EQ(streamState.GraphFeedOn.load(), 0);
            }
            EXPECT_EQ(stream::playbackGraphBuilds(), builds) << c.fileName;
            window->choice.*c.pid = 0x400;
        }
        EXPECT_EQ(stream::playbackGraphBuilds(), builds + 1) << c.fileName;
        EXPECT_TRUE(window->led);
        EXPECT_EQ(streamState.GraphFeedOn.load(), 1);
        ASSERT_TRUE(stream::FinishGraphChanges(10000));
        EXPECT_EQ(stream::playbackStats().fileName, c.fileName);
        EXPECT_EQ(stream::playbackStats().videoPid, c.videoPid);
    }
}

// With the graph LED off, either group only resets the codec pair to its defaults.
TEST_F(CodecChangeTest, WithTheGraphLedOffOnlyTheDefaultsChange) {
    window->led = false;
    window->choice.VideoCodec = "H265";
    window->choice.AudioCodec = "AC3";
    const uint64_t builds = stream::playbackGraphBuilds();
    window->setVideoCodecItem(1);
    EXPECT_EQ(window->choice.VideoCodec, "H265");  // not empty: kept
    window->choice.VideoCodec.clear();
    window->setVideoCodecItem(2);
    EXPECT_EQ(window->choice.VideoCodec, "Mpeg2");
    EXPECT_EQ(window->choice.AudioCodec, "MPA");
    window->choice.VideoCodec = "H265";
    window->choice.AudioCodec = "AC3";
    window->setAudioCodecItem(1);
    EXPECT_EQ(window->choice.VideoCodec, "Mpeg2");
    EXPECT_EQ(window->choice.AudioCodec, "MPA");
    EXPECT_EQ(stream::playbackGraphBuilds(), builds);
    EXPECT_FALSE(stream::PlaybackGraphExists());
    EXPECT_TRUE(window->codecText.isEmpty());
}

// A failed build is logged with its text; the LED stays off and the feed stays off.
TEST_F(CodecChangeTest, AFailedBuildIsLoggedAndLeavesTheFeedOff) {
    stream::playback_testing::hideElements({"avdec_h264", "openh264dec"});
    streamState.GraphFeedOn.store(1);
    window->setVideoCodecItem(1);
    EXPECT_FALSE(window->led);
    EXPECT_EQ(streamState.GraphFeedOn.load(), 0);
    ASSERT_EQ(window->memo.size(), 1);
    EXPECT_TRUE(window->memo.front().startsWith("DirectShow error:Impossible to render Video.")) << window->memo.front().toStdString();
    EXPECT_FALSE(stream::PlaybackGraphExists());
}

TEST_F(CodecChangeTest, ResetChoosesProgramOneAgain) {
    stream::ResetGraphBtnClick(*window);
    EXPECT_EQ(window->program1, 1);
}

// The slider sets both channels; 0 mutes both.
TEST_F(CodecChangeTest, TheAudioLevelSliderSetsBothChannels) {
    window->level = 0;
    stream::setAudioLevel(*window);
    EXPECT_EQ(stream::playbackAudioLevel(), 0u);
    EXPECT_TRUE(window->memo.isEmpty());
    window->level = 65535;
    stream::setAudioLevel(*window);
    EXPECT_EQ(stream::playbackAudioLevel(), 0xFFFFFFFFu);
}

TEST_F(CodecChangeTest, AFailingLevelIsLogged) {
    class Refusing : public ctl::WaveMapper {
    public:
        bool hasVolumeControl() override { return true; }
        bool getVolume(uint32_t& v) override {
            v = 0;
            return true;
        }
        bool setVolume(uint32_t) override { return false; }
    } refusing;
    ctl::WaveMapper* previous = ctl::setWaveMapper(&refusing);
    window->level = 100;
    stream::setAudioLevel(*window);
    ctl::setWaveMapper(previous);
    EXPECT_EQ(window->memo, QStringList{"audio level change error"});
}

// The stream switches from MPEG-2 + MPA to H.264 + AAC half-way: the picture stops, and
// choosing the new pair rebuilds the graph and plays again.
TEST_F(CodecChangeTest, ACodecChangeMidStreamPlaysAgain) {
    REQUIRE_FIXTURE(playtest::playbackFixture("switch_Mpeg2MPA_H264AAC.ts"));
    window->choice.AudioCodec = "MPA";
    ASSERT_TRUE(build("Mpeg2", "MPA")) << error.toStdString();
    window->choice.AppliedVideoPid = 256;
    window->choice.AppliedAudioPid = 257;
    startFeeding("switch_Mpeg2MPA_H264AAC.ts");
    ASSERT_TRUE(waitForPicture(10, 5));
    // Past the switch (two seconds of seven) the MPEG-2 decoder has nothing left to decode.
    ASSERT_TRUE(pumpUntil([&] { return feeder->bytesFed() > feeder->size() * 2 / 7; }, 8000));
    pumpFor(1800);
    const uint64_t stalled = panel->framesReceived();
    pumpFor(400);
    EXPECT_EQ(panel->framesReceived(), stalled) << "frames went on after the codec switch";

    window->setAudioCodecItem(1);  // AAC: rebuild with the PIDs last mapped
    window->setVideoCodecItem(1);  // H264: rebuild with the chosen PIDs
    EXPECT_EQ(stream::playbackStats().fileName, "decod H264AAC.grf");
    EXPECT_TRUE(pumpUntil([&] { return stream::playbackStats().videoFrames >= 5 && stream::playbackStats().audioBuffers >= 3; }, 8000))
        << "frames " << stream::playbackStats().videoFrames << ", audio " << stream::playbackStats().audioBuffers;
    EXPECT_EQ(panel->currentFrame().size(), QSize(320, 240));
}
