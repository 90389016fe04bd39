/*
 * Checks how audio channel layouts map to a channel type, and how media and master clips are made
 * from a description alone, with no file behind them. The offline tests follow one path: AudioOnly
 * fills an OfflineMediaInfo, CreateOfflineMedia turns it into an IMedia, and CreateOfflineClip
 * joins that media with the logging info from Logging into a master clip. The result is then read
 * back through its interfaces. A refusal shows as a negative code from the media call and as a
 * null reference from the clip call.
 */
#include <gtest/gtest.h>

#include "be/ClipLoggingInfo.h"
#include "be/MediaFactory.h"
#include "mf/AudioChannelType.h"
#include "qelcore/ClassRegistry.h"

namespace {

using BE::MediaFactory::OfflineMediaInfo;
using qelcore::classref::InterfaceRef;
using qelmediatypes::TickTime;

constexpr int64_t kSecond = TickTime::kTicksPerSecond;

// The order of the channels counts, not just their number: the last row has two channels like
// stereo, but swapped, and is Invalid. Passing true to the OrAny form changes nothing but Invalid,
// which becomes Any; with false it gives the same type as CreateAudioChannelType.
TEST(AudioChannelTypeTest, KnownLayoutsHaveTheirTypeAndOthersAreInvalidOrAny) {
    using namespace MF;
    struct Case {
        qelmediatypes::AudioChannelLayout layout;
        AudioChannelType type;
        AudioChannelType orAny;
    } cases[] = {
        {qelmediatypes::CreateMonoChannelLayout(), kAudioChannelType_Mono, kAudioChannelType_Mono},
        {qelmediatypes::CreateStereoChannelLayout(), kAudioChannelType_Stereo, kAudioChannelType_Stereo},
        {qelmediatypes::Create51ChannelLayout(), kAudioChannelType_51, kAudioChannelType_51},
        {qelmediatypes::CreateMultichannelChannelLayout(4), kAudioChannelType_MultiChannel,
         kAudioChannelType_MultiChannel},
        {{}, kAudioChannelType_Invalid, kAudioChannelType_Any},
        {{{101}, {100}}, kAudioChannelType_Invalid, kAudioChannelType_Any},  // swapped stereo
    };
    for (const auto& c : cases) {
        // The printed size tells which row failed, except that plain and swapped stereo both print
        // 2.
        EXPECT_EQ(CreateAudioChannelType(c.layout), c.type) << c.layout.size();
        EXPECT_EQ(CreateAudioChannelTypeOrAny(c.layout, true), c.orAny) << c.layout.size();
        EXPECT_EQ(CreateAudioChannelTypeOrAny(c.layout, false), c.type) << c.layout.size();
    }
}

// The two durations are separate arguments so that a test can make either one the longer. There is
// one mono stream and no video.
OfflineMediaInfo AudioOnly(TickTime ownDuration, TickTime streamDuration) {
    OfflineMediaInfo info;
    info.path = u"/media/voice.wav";
    info.name = u"voice.wav";
    info.duration = ownDuration;
    OfflineMediaInfo::AudioStreamInfo audio;
    audio.duration = streamDuration;
    audio.layout = qelmediatypes::CreateMonoChannelLayout();
    info.audioStreams.push_back(audio);
    return info;
}

// A failed creation is noted with EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller then gets the null reference.
InterfaceRef<BE::IClipLoggingInfo> Logging(const qelcore::UTF16String& name) {
    auto logging = qelcore::classref::CreateInstance<BE::IClipLoggingInfo>(BE::kClipLoggingInfoClassID);
    EXPECT_TRUE(logging);
    if (logging) logging->SetClipName(name);
    return logging;
}

TEST(OfflineMediaTest, AudioOnlyMediaLastsAsLongAsItsStreamAndGivesAPlaceableAudioClip) {
    InterfaceRef<BE::IMedia> media;
    // The media's own duration is 0, so the 3 s expected below can come from the stream alone.
    ASSERT_EQ(
        BE::MediaFactory::CreateOfflineMedia(AudioOnly(TickTime(0), TickTime(3 * kSecond)), 1, media, 0), 0);
    ASSERT_TRUE(media);
    EXPECT_EQ(media->GetPath(), u"/media/voice.wav");
    EXPECT_FALSE(media->GetStream(BE::kMediaType_Audio));  // no file behind it

    auto clip = BE::MasterClipFactory::CreateOfflineClip({media}, qelmediatypes::kTimeDisplay_25Timecode,
                                                         Logging(u"Voice"));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetName(), u"Voice");
    EXPECT_EQ(BE::MasterClipUtils::GetMediaFilePath(clip), u"/media/voice.wav");
    EXPECT_FALSE(clip->HasMedia(BE::kMediaType_Video));
    ASSERT_TRUE(clip->HasMedia(BE::kMediaType_Audio));
    EXPECT_EQ(clip->GetContent()->GetLength(), TickTime(3 * kSecond));
    auto audio = clip->GetClip(BE::kMediaType_Audio);
    EXPECT_EQ(audio->GetOutPoint(), TickTime(3 * kSecond));
    auto audioClip = qelcore::classref::Query<BE::IAudioClip>(audio);
    ASSERT_TRUE(audioClip);
    EXPECT_EQ(audioClip->GetChannelCount(), 1u);
    EXPECT_EQ(audioClip->GetChannelLayout(), qelmediatypes::CreateMonoChannelLayout());
}

TEST(OfflineMediaTest, TheLongerOfItsOwnAndItsStreamsDurationsWins) {
    auto info = AudioOnly(TickTime(5 * kSecond), TickTime(2 * kSecond));
    OfflineMediaInfo::VideoStreamInfo video;
    // Three lengths compete: 5 s of its own, 2 s of audio and 4 s of video. The clip must last 5
    // s, so neither stream may shorten it.
    video.duration = TickTime(4 * kSecond);
    info.videoStreams.push_back(video);
    InterfaceRef<BE::IMedia> media;
    ASSERT_EQ(BE::MediaFactory::CreateOfflineMedia(info, 1, media, 0), 0);
    auto clip = BE::MasterClipFactory::CreateOfflineClip({media}, {}, Logging({}));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->GetName(), u"voice.wav");  // the media's name when the logging info has none
    EXPECT_EQ(clip->GetContent()->GetLength(), TickTime(5 * kSecond));
    EXPECT_TRUE(clip->HasMedia(BE::kMediaType_Video));
}

TEST(OfflineMediaTest, RefusesAnEmptyPathAndClipsOfOtherMediaOrWithoutLogging) {
    InterfaceRef<BE::IMedia> media;
    auto info = AudioOnly(TickTime(0), TickTime(kSecond));
    // The rest of the info is what a later call here accepts, so the refusal is due to the path.
    info.path.clear();
    EXPECT_LT(BE::MediaFactory::CreateOfflineMedia(info, 1, media, 0), 0);
    EXPECT_FALSE(media);

    BE::testing::SetOfflineMediaFails(true);
    // EXPECT lets the test reach the reset below even when this check fails; ASSERT would return
    // with the failure switch still on.
    EXPECT_LT(BE::MediaFactory::CreateOfflineMedia(AudioOnly(TickTime(0), TickTime(kSecond)), 1, media, 0),
              0);
    BE::testing::SetOfflineMediaFails(false);

    ASSERT_EQ(BE::MediaFactory::CreateOfflineMedia(AudioOnly(TickTime(0), TickTime(kSecond)), 1, media, 0),
              0);
    // The media is valid here, so the empty logging reference causes the refusal. The next call
    // turns this round: valid logging, no media.
    EXPECT_FALSE(BE::MasterClipFactory::CreateOfflineClip({media}, {}, {}));
    EXPECT_FALSE(BE::MasterClipFactory::CreateOfflineClip({}, {}, Logging(u"x")));
}

}  // namespace
