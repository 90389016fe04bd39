#include <gtest/gtest.h>

#include <chrono>

#include "be/Action.h"
#include "be/MediaFactory.h"
#include "be/SequenceEditing.h"
#include "media/ImporterHostReaderImpl.h"
#include "media/MediaTestFiles.h"
#include "qelcore/CallLog.h"
#include "qelcore/ResultCodes.h"
#include "qelcore/Threads.h"

namespace tbs {
namespace {

using qelcore::UTF16String;
using qelcore::classref::Query;
using testsupport::MediaFiles;
constexpr int64_t kTicks = qelmediatypes::TickTime::kTicksPerSecond;

/// A reader opened on a synthetic file, with access to its cut list.
struct Opened {
    std::unique_ptr<ImporterHostReader::Impl> reader = std::make_unique<ImporterHostReader::Impl>();
    bool ok = false;
    int code = 0;
};

Opened OpenSynthetic(const MediaFiles& files, const std::string& name, ML::testing::SyntheticMediaDescriptor d) {
    Opened o;
    UTF16String privateData, text;
    std::list<UTF16String> messages;
    o.ok = o.reader->Initialize(files.Synthetic(name, std::move(d)), true, privateData, o.code, text, messages);
    return o;
}

std::vector<InterfaceRef<BE::ITrack>> Tracks(const InterfaceRef<BE::ISequence>& sequence, int32_t mediaType) {
    auto group = sequence->GetTrackGroup(mediaType);
    return group ? group->GetTracks() : std::vector<InterfaceRef<BE::ITrack>>{};
}

size_t ItemCount(const InterfaceRef<BE::ITrack>& track) { return Query<BE::IClipTrack>(track)->GetTrackItems().size(); }

TEST(CutlistCreator, AudioAndVideoClipGetsOneSequenceWithEveryGroupAndItsItems) {
    MediaFiles files;
    qelcore::testing::ClearCallLog();
    auto o = OpenSynthetic(files, "av.synth", testsupport::AudioVideoDescriptor());
    ASSERT_TRUE(o.ok);
    auto sequence = o.reader->GetCutlistSequence();
    ASSERT_TRUE(sequence);
    EXPECT_FALSE(Query<BE::INode>(sequence)->GetProject());  // belongs to no project
    EXPECT_EQ(sequence->GetName(), u"av");
    EXPECT_TRUE(sequence->GetTrackGroup(BE::kMediaType_Data));
    EXPECT_EQ(sequence->GetVideoFrameRate().GetTicks(), 10160640000);
    EXPECT_EQ(sequence->GetAudioFrameRate().GetTicks(), 5292000);

    auto video = Tracks(sequence, BE::kMediaType_Video);
    auto audio = Tracks(sequence, BE::kMediaType_Audio);
    ASSERT_EQ(video.size(), 1u);
    ASSERT_EQ(audio.size(), 1u);
    for (const auto& track : {video[0], audio[0]}) {
        auto items = Query<BE::IClipTrack>(track)->GetTrackItems();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0]->GetStart().GetTicks(), 0);
        EXPECT_EQ(items[0]->GetEnd().GetTicks(), 10 * kTicks);
    }
    EXPECT_EQ(Query<BE::IAudioTrack>(audio[0])->GetChannelLayout(), qelmediatypes::CreateStereoChannelLayout());
    const auto log = qelcore::testing::GetCallLog("BE::SequenceBuilder::CreateVideoTrackGroup");
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "BE::SequenceBuilder::CreateVideoTrackGroup(10160640000, 1920x1080, 1/1, 0, vr 0,360,180,108,108,0,0)");

    // The renderable source comes from the cut-list executor.
    ASSERT_TRUE(qelcore::threads::testing::PumpMainThreadUntil(
        [&] { return bool(o.reader->GetVideoSource()); }, std::chrono::steady_clock::now() + std::chrono::seconds(10)));
    EXPECT_EQ(o.reader->GetVideoSource()->GetSequence(), sequence);
    qelmediatypes::TickTime start, end;
    Query<BE::IVideoTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Video))->GetTimeRange(start, end);
    EXPECT_EQ(end.GetTicks(), 360000 * kTicks);
    o.reader->Close();
    EXPECT_FALSE(o.reader->GetVideoSource());
    EXPECT_FALSE(o.reader->GetCutlistSequence());
}

TEST(CutlistCreator, AudioOnlyClipTakesTheVideoDefaults) {
    MediaFiles files;
    ML::testing::SyntheticMediaDescriptor d;
    d.media.audioStreams = {qelmediatypes::CreateMonoChannelLayout()};
    d.media.audioFrameRate = qelmediatypes::FrameRate(kTicks / 44100);
    auto o = OpenSynthetic(files, "voice.synth", d);
    ASSERT_TRUE(o.ok);
    auto sequence = o.reader->GetCutlistSequence();
    auto group = Query<BE::IVideoTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Video));
    EXPECT_EQ(group->GetFrameRate().GetTicks(), 8475667200);
    EXPECT_EQ(group->GetFrameRect(), (qelcore::geom::RectT<int>{0, 0, 720, 480}));
    EXPECT_EQ(group->GetPixelAspectRatio(), qelmediatypes::kPixelAspectRatio_DVNTSC);
    EXPECT_EQ(group->GetFieldType(), 2);
    EXPECT_EQ(sequence->GetAudioFrameRate().GetTicks(), kTicks / 44100);
    EXPECT_EQ(sequence->GetAudioChannelType(), 0);
    EXPECT_EQ(ItemCount(Tracks(sequence, BE::kMediaType_Audio).at(0)), 1u);
    EXPECT_EQ(ItemCount(Tracks(sequence, BE::kMediaType_Video).at(0)), 0u);
    EXPECT_EQ(o.reader->audioFormat.GetSampleRate(), 44100);
}

TEST(CutlistCreator, VideoOnlyClipGetsAStereoAudioGroupWithAnEmptyTrack) {
    MediaFiles files;
    ML::testing::SyntheticMediaDescriptor d;
    d.media.videoStreams = 1;
    auto o = OpenSynthetic(files, "picture.synth", d);
    ASSERT_TRUE(o.ok);
    auto sequence = o.reader->GetCutlistSequence();
    auto audio = Query<BE::IAudioTrackGroup>(sequence->GetTrackGroup(BE::kMediaType_Audio));
    EXPECT_EQ(audio->GetChannelLayout(), qelmediatypes::CreateStereoChannelLayout());
    EXPECT_EQ(audio->GetFrameRate().GetTicks(), 5292000);
    auto tracks = Tracks(sequence, BE::kMediaType_Audio);
    ASSERT_EQ(tracks.size(), 1u);
    EXPECT_EQ(ItemCount(tracks[0]), 0u);
    EXPECT_EQ(o.reader->videoDuration.GetTicks(), 10 * kTicks);
}

TEST(CutlistCreator, MultichannelClipRoutesEachClipToTheNextOutputs) {
    MediaFiles files;
    struct Case {
        std::vector<uint32_t> channels;
        std::vector<std::vector<uint32_t>> outputs;  // per track made
        int withoutPanner = 0;                       // leading tracks that cannot be routed
    } cases[] = {
        {{2, 1, 6}, {{0, 1}, {2}, {3, 4, 5, 6, 7, 8}}},
        // A stream without channels makes no track and takes no outputs.
        {{2, 0, 6}, {{0, 1}, {2, 3, 4, 5, 6, 7}}},
        // A track that cannot be routed still plays to its outputs: later clips keep off them.
        {{2, 1, 6}, {{0, 1}, {2}, {3, 4, 5, 6, 7, 8}}, 1},
    };
    int n = 0;
    for (const auto& c : cases) {
        BE::testing::MakeNextAudioTracksWithoutPanner(c.withoutPanner);
        ML::testing::SyntheticMediaDescriptor d;
        d.media.videoStreams = 1;
        for (uint32_t count : c.channels)
            d.media.audioStreams.push_back(count == 1   ? qelmediatypes::CreateMonoChannelLayout()
                                           : count == 2 ? qelmediatypes::CreateStereoChannelLayout()
                                           : count == 6 ? qelmediatypes::Create51ChannelLayout()
                                                        : qelmediatypes::CreateMultichannelChannelLayout(count));
        auto o = OpenSynthetic(files, "multi" + std::to_string(n++) + ".synth", d);
        ASSERT_TRUE(o.ok);
        auto sequence = o.reader->GetCutlistSequence();
        EXPECT_EQ(sequence->GetAudioChannelType(), 3);
        auto tracks = Tracks(sequence, BE::kMediaType_Audio);
        ASSERT_EQ(tracks.size(), c.outputs.size());
        for (size_t t = 0; t < tracks.size(); ++t) {
            std::vector<uint32_t> outputs;
            for (const auto& [source, targets] : Query<BE::IAudioTrack>(tracks[t])->GetOutputAssignment())
                outputs.insert(outputs.end(), targets.begin(), targets.end());
            EXPECT_EQ(outputs, c.outputs[t]) << "track " << t;
            EXPECT_EQ(ItemCount(tracks[t]), 1u) << "track " << t;
        }
        EXPECT_EQ(ItemCount(Tracks(sequence, BE::kMediaType_Video).at(0)), 1u);
    }
}

TEST(CutlistCreator, FieldTypesOtherThanUpperOrLowerBecomeProgressive) {
    MediaFiles files;
    for (auto [given, expected] : {std::pair{1, 1}, std::pair{2, 2}, std::pair{3, 0}, std::pair{-1, 0}}) {
        auto d = testsupport::AudioVideoDescriptor();
        d.media.fieldType = given;
        auto o = OpenSynthetic(files, "f" + std::to_string(given + 1) + ".synth", d);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(Query<BE::IVideoTrackGroup>(o.reader->GetCutlistSequence()->GetTrackGroup(BE::kMediaType_Video))
                      ->GetFieldType(),
                  expected);
    }
}

TEST(CutlistCreator, FailedMediaOrActionsFailTheOpen) {
    MediaFiles files;
    auto twoStreams = testsupport::AudioVideoDescriptor();
    twoStreams.media.audioStreams.push_back(qelmediatypes::CreateMonoChannelLayout());  // multichannel: 6 actions
    auto twoMedia = testsupport::AudioVideoDescriptor();
    twoMedia.media.mediaCount = 2;
    struct Case {
        const char* what;
        std::function<void()> arrange;
        ML::testing::SyntheticMediaDescriptor descriptor;
    } cases[] = {
        {"content type 2", [] { BE::testing::SetContentTypeTwo(true); }, testsupport::AudioVideoDescriptor()},
        {"first media", [] { BE::testing::FailNthFileMedia(1); }, testsupport::AudioVideoDescriptor()},
        {"second media", [] { BE::testing::FailNthFileMedia(2); }, twoMedia},
        {"video track", [] { BE::testing::FailNthAction(1, -1); }, testsupport::AudioVideoDescriptor()},
        {"audio track", [] { BE::testing::FailNthAction(2, -1); }, testsupport::AudioVideoDescriptor()},
        {"placing", [] { BE::testing::FailNthAction(3, -1); }, testsupport::AudioVideoDescriptor()},
        {"routing", [] { BE::testing::FailNthAction(3, -1); }, twoStreams},
        {"second routing", [] { BE::testing::FailNthAction(5, -1); }, twoStreams},
    };
    int n = 0;
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto o = OpenSynthetic(files, "fail" + std::to_string(n++) + ".synth", c.descriptor);
        EXPECT_FALSE(o.ok);
        EXPECT_EQ(o.code, qelcore::codes::kGeneralFailure);
        EXPECT_FALSE(o.reader->GetCutlistSequence());
        BE::testing::ResetMediaControls();
        BE::testing::ResetExecutorControls();
    }
}

}  // namespace
}  // namespace tbs
