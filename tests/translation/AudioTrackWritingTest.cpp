#include <gtest/gtest.h>

#include "be/Action.h"
#include "frame/StaticConstants.h"
#include "be/model/MixModel.h"
#include "support/WriteSessionFixture.h"
#include "translation/AudioTrackWriting.h"
#include "translation/TrackHelpers.h"

namespace {

using namespace tbs::project;
using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::AddSessionClip;
using tbs::testsupport::AddSessionTrack;
using tbs::testsupport::SessionClipFields;

constexpr int64_t kFrame = TickTime::kTicksPerSecond / 48000;

class AudioTrackWritingTest : public ::testing::Test, public tbs::testsupport::WriteFixture {
protected:
    int Write() {
        NewSequence();
        return WriteAudioTracks(session.Query(), context, sequence,
                                Query<BE::IAudioTrackGroup>(sequence->GetAudioTrackGroup()));
    }
    tbsdk::InterfacePtr<tbses::IQueryAudioTrack> SessionTrack(uint32_t position) {
        return tbsdk::InterfacePtr<tbses::IQueryAudioTrack>(session.Query()->GetAudioTrack(position));
    }
    void Route(tbses::MemoryTrack& track, std::vector<uint32_t> outputs) {
        tbsdk::InterfacePtr<tbses::IEditChannelRouting> routing(track.GetChannelRouting());
        for (uint32_t c = 0; c < outputs.size(); ++c) routing->SetOutputChannel(c, outputs[c]);
    }
    static float Pan(const std::shared_ptr<BE::model::TrackImpl>& track) {
        return track->panner->params.at(0)->floatValue;
    }
};

TEST_F(AudioTrackWritingTest, TracksBusesAndTheMasterGetTheirTracksAndOutputs) {
    AddSessionTrack(session, 1, 1, 2, u"Music").SetOutput(3);   // to the bus
    AddSessionTrack(session, 2, 1, 1, u"Voice").SetOutput(99);  // no such track: the master
    AddSessionTrack(session, 3, 2, 2, u"Bus");
    AddSessionTrack(session, 4, 3, 2, u"Mix");
    ASSERT_EQ(Write(), 0);

    auto group = AudioGroup();
    ASSERT_EQ(group->tracks.size(), 2u);
    ASSERT_EQ(group->submixes.size(), 1u);
    const uint32_t bus = group->submixes[0]->trackId;
    const uint32_t master = group->master->trackId;
    EXPECT_EQ(group->tracks[0]->outputTrackId, bus);
    EXPECT_EQ(group->tracks[1]->outputTrackId, master);
    EXPECT_EQ(group->submixes[0]->outputTrackId, master);
    EXPECT_EQ(group->master->outputTrackId, 0u);  // the master gets no output
    EXPECT_EQ(group->tracks[1]->layout, qelmediatypes::CreateMonoChannelLayout());
    EXPECT_EQ(GetTrackName(BE::model::Ref<BE::ITrack>(group->tracks[0])), u"Music");
    EXPECT_EQ(GetTrackName(BE::model::Ref<BE::ITrack>(group->master)), u"Mix");
}

TEST_F(AudioTrackWritingTest, MissingInputsAndTracksThatCannotBeMadeAnswer1) {
    EXPECT_EQ(Write(), 1);  // no session track
    AddSessionTrack(session, 1, 1, 2);
    EXPECT_EQ(WriteAudioTracks(session.Query(), context, sequence, {}), 1);
    EXPECT_EQ(
        WriteAudioTracks({}, context, sequence, Query<BE::IAudioTrackGroup>(sequence->GetAudioTrackGroup())),
        1);
    AddSessionTrack(session, 2, 1, 0);  // no channels: no layout
    EXPECT_EQ(Write(), 1);
}

TEST_F(AudioTrackWritingTest, RoutingGoesToThePanProcessorAndMonoTracksPanToTheirOutputsSide) {
    struct Case {
        uint32_t channels;
        std::vector<uint32_t> outputs;
        float pan;
    } cases[] = {{1, {1}, 1.0f}, {1, {0}, 0.0f}, {1, {3}, 1.0f}, {2, {1, 0}, 0.5f}};
    for (const auto& c : cases) {
        tbs::testsupport::WriteFixture fresh;
        auto& track = AddSessionTrack(fresh.session, 1, 1, c.channels);
        Route(track, c.outputs);
        fresh.NewSequence();
        ASSERT_EQ(WriteAudioTracks(fresh.session.Query(), fresh.context, fresh.sequence,
                                   Query<BE::IAudioTrackGroup>(fresh.sequence->GetAudioTrackGroup())),
                  0);
        auto written = fresh.AudioGroup()->tracks.at(0);
        EXPECT_EQ(Pan(written), c.pan) << c.outputs[0];
        std::map<uint32_t, std::set<uint32_t>> expected;
        for (uint32_t ch = 0; ch < c.outputs.size(); ++ch) expected[ch] = {c.outputs[ch]};
        EXPECT_EQ(BE::model::Ref<BE::IAudioTrack>(written)->GetOutputAssignment(), expected);
    }
}

TEST_F(AudioTrackWritingTest, TrackContentCarriesPropertiesModeStateVolumeAndClips) {
    File(1);
    auto& track = AddSessionTrack(session, 1, 1, 2, u"Drums");
    track.SetTargeted(true);
    track.SetHeight(120);
    track.SetMode(2);  // session mode 2 is the back end's 4
    track.SetState(0, false);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(track.GetVolume())->SetParameter(0, 0.25f);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(track.GetOnOff())->SetParameter(1, 0.0f);
    AddSessionClip(session, 1, 0, {.file = 1, .start = 4800, .length = 48000});
    ASSERT_EQ(Write(), 0);

    auto written = AudioGroup()->tracks.at(0);
    auto ref = BE::model::Ref<BE::ITrack>(written);
    EXPECT_EQ(GetTrackName(ref), u"Drums");
    EXPECT_TRUE(IsTrackTargeted(ref));
    EXPECT_EQ(GetTrackExpandedHeight(ref), 120);
    EXPECT_EQ(written->trackMode, 4);
    EXPECT_FALSE(written->states[0]);
    auto fader = BE::model::Ref<BE::IAudioTrack>(written)->GetVolumeComponent();
    ASSERT_FALSE(fader.IsEmpty());
    MF::Keyframe<float> level;
    fader->GetParamAt(0)->GetStaticValue(level);
    EXPECT_FLOAT_EQ(level.value, 0.25f);
    MF::Keyframe<bool> on;
    fader->GetParamAt(1)->GetStaticValue(on);
    EXPECT_FALSE(on.value);
    ASSERT_EQ(written->items.size(), 1u);
    EXPECT_EQ(written->items[0]->start, TickTime(4800 * kFrame));
}

// A pan the track cannot take (here a panner of another kind) leaves the pan alone with a
// warning naming the track; the effects, clips and the later tracks are written all the same.
TEST_F(AudioTrackWritingTest, APanThatCannotBeWrittenDoesNotStopTheTrack) {
    File(1);
    const char16_t* names[] = {u"Left", u"Right"};
    for (uint32_t t : {1u, 2u}) {
        auto& track = AddSessionTrack(session, t, 1, 2, names[t - 1]);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(track.GetPanner());
        panner->SetEffectId(u"FiveOnePanner");
        panner->SetParameter(0, 30.0f);
        AddSessionClip(session, t, 0, {.file = 1, .start = 0, .length = 4800});
    }
    // A track whose pan fits gets no warning.
    tbsdk::InterfacePtr<tbses::IEditAudioComponent> fitting(AddSessionTrack(session, 3, 1, 2, u"Centre").GetPanner());
    fitting->SetEffectId(tbs::constants::kStereoPanner.c_str());
    fitting->SetParameter(0, 50.0f);
    ASSERT_EQ(Write(), 0);
    for (const auto& written : AudioGroup()->tracks) {
        if (written == AudioGroup()->tracks.back()) continue;
        EXPECT_EQ(Pan(written), 0.5f);
        EXPECT_EQ(written->items.size(), 1u);
    }
    EXPECT_EQ(Pan(AudioGroup()->tracks.back()), 0.75f);  // 50 % → 50 / 200 + 0.5
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{u"The pan of track \"Left\" could not be carried over.",
                                                           u"The pan of track \"Right\" could not be carried over."}));
}

TEST_F(AudioTrackWritingTest, AFailedOutputActionStopsBeforeAnyContent) {
    File(1);
    AddSessionTrack(session, 1, 1, 2, u"A");
    AddSessionClip(session, 1, 0, {.file = 1, .length = 4800});
    BE::testing::SetActionResult("BE.SetTrackOutput", -1);
    EXPECT_EQ(Write(), 1);
    BE::testing::ResetExecutorControls();
    EXPECT_TRUE(AudioGroup()->tracks.at(0)->items.empty());
}

// Master-clip ranges and insert times of two clips that overlap by 10 frames (file 1 from
// frame 0 for 100 frames, file 2 from frame 90), by which one lies on top and by fades.
TEST_F(AudioTrackWritingTest, OverlapsTrimTheLowerClipOrShareTheCrossfade) {
    struct Range {
        double in, out, start;  // frames; a shared odd overlap gives half frames
    };
    struct Case {
        const char* name;
        SessionClipFields first, second;
        Range firstRange, secondRange;
    } cases[] = {
        {"second on top",
         {.file = 1, .start = 0, .length = 100, .offset = 1000, .stacking = 0},
         {.file = 2, .start = 90, .length = 100, .offset = 2000, .stacking = 1},
         {1000, 1090, 0},
         {2000, 2100, 90}},
        {"first on top",
         {.file = 1, .start = 0, .length = 100, .offset = 1000, .stacking = 1},
         {.file = 2, .start = 90, .length = 100, .offset = 2000, .stacking = 0},
         {1000, 1100, 0},
         {2010, 2100, 100}},
        {"crossfade",
         {.file = 1, .start = 0, .length = 100, .offset = 1000, .fadeOut = 10, .fadeOutPartner = 1},
         {.file = 2, .start = 90, .length = 100, .offset = 2000, .fadeIn = 10, .fadeInPartner = 0},
         {1000, 1095, 0},
         {2005, 2100, 95}},
        // The first clip ends at 1095.5 - 1000 = 95.5; the second starts at 91 + 4.5 = 95.5 taken
        // down to frame 95, so the two meet with no gap between them.
        {"crossfade of an odd overlap: the start goes down to a whole frame, the in point does not",
         {.file = 1, .start = 0, .length = 100, .offset = 1000, .fadeOut = 9, .fadeOutPartner = 1},
         {.file = 2, .start = 91, .length = 100, .offset = 2000, .fadeIn = 9, .fadeInPartner = 0},
         {1000, 1095.5, 0},
         {2004.5, 2100, 95}},
        {"apart",
         {.file = 1, .start = 0, .length = 100, .offset = 1000},
         {.file = 2, .start = 100, .length = 50},
         {1000, 1100, 0},
         {0, 50, 100}},
    };
    for (const auto& c : cases) {
        tbs::testsupport::WriteFixture fresh;
        auto first = fresh.File(1);
        auto second = fresh.File(2);
        AddSessionTrack(fresh.session, 1, 1, 2);
        AddSessionClip(fresh.session, 1, 0, c.first);
        AddSessionClip(fresh.session, 1, 1, c.second);
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(fresh.session.Query()->GetAudioTrack(0));
        const std::pair<BE::InterfaceRef<BE::IMasterClip>, Range> expected[] = {{first, c.firstRange},
                                                                                {second, c.secondRange}};
        for (uint32_t i = 0; i < 2; ++i) {
            WriteClipMasterClipRange(track.Get(), i, fresh.context);
            auto clip = expected[i].first->GetClip(BE::kMediaType_Audio);
            EXPECT_EQ(clip->GetInPoint(), TickTime(int64_t(expected[i].second.in * kFrame)))
                << c.name << " clip " << i;
            EXPECT_EQ(clip->GetOutPoint(), TickTime(int64_t(expected[i].second.out * kFrame)))
                << c.name << " clip " << i;
            EXPECT_EQ(fresh.context->insertTime, TickTime(int64_t(expected[i].second.start * kFrame)))
                << c.name << " clip " << i;
        }
    }
}

TEST_F(AudioTrackWritingTest, OverlapsAreFoundOnlyWhereTheClipsMeet) {
    AddSessionTrack(session, 1, 1, 2);
    AddSessionClip(session, 1, 0, {.start = 0, .length = 100});
    AddSessionClip(session, 1, 1, {.start = 90, .length = 100});
    AddSessionClip(session, 1, 2, {.start = 190, .length = 10});
    auto track = SessionTrack(0);
    int32_t previous = 0, next = 0;
    FindOverlappingClips(track.Get(), 0, previous, next);
    EXPECT_EQ(std::make_pair(previous, next), std::make_pair(-1, 1));
    FindOverlappingClips(track.Get(), 1, previous, next);
    EXPECT_EQ(std::make_pair(previous, next), std::make_pair(0, -1));  // touching is no overlap
    FindOverlappingClips(track.Get(), 2, previous, next);
    EXPECT_EQ(std::make_pair(previous, next), std::make_pair(-1, -1));  // the last clip has no next
}

// The media is 10 s (480000 frames): a range past its end is refused by the master clip, so
// the clip is placed with the range the master clip had; the warning names the clip.
TEST_F(AudioTrackWritingTest, ARangeBeyondTheMediaIsWarnedAboutNamingTheClip) {
    auto file = File(1);
    AddSessionTrack(session, 1, 1, 2);
    AddSessionClip(session, 1, 0, {.file = 1, .start = 0, .length = 48000, .offset = 0, .name = u"Fits"});
    AddSessionClip(session, 1, 1, {.file = 1, .start = 96000, .length = 48000, .offset = 470000, .name = u"Long"});
    auto track = SessionTrack(0);
    WriteClipMasterClipRange(track.Get(), 0, context);
    EXPECT_TRUE(context->warnings.empty());
    WriteClipMasterClipRange(track.Get(), 1, context);
    auto clip = file->GetClip(BE::kMediaType_Audio);
    EXPECT_EQ(clip->GetInPoint(), TickTime(470000 * kFrame));  // taken
    EXPECT_EQ(clip->GetOutPoint(), TickTime(48000 * kFrame));   // 518000 refused: the first use's
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{
                  u"Clip \"Long\" reaches beyond the end of its media and was placed with another part of it."}));
}

// 48 kHz frames are 5292000 ticks, so times past 1.74e12 frames leave the 64-bit range
// (INT64_MAX = 9.22e18). A clip whose start, end or media out point leaves it is skipped with
// a warning naming it, and no neighbour is trimmed for it; the write goes on.
TEST_F(AudioTrackWritingTest, AClipWhoseTimesLeaveTheRangeIsSkippedAndTheWriteGoesOn) {
    File(1);
    AddSessionTrack(session, 1, 1, 2);
    AddSessionClip(session, 1, 0, {.file = 1, .start = 0, .length = 4800, .name = u"First"});
    // 2e12 × 5292000 = 1.06e19
    AddSessionClip(session, 1, 1, {.file = 1, .start = 2'000'000'000'000, .length = 4800, .name = u"Start"});
    // the start fits (1.7e12 × 5292000 = 9.00e18), the end (1.8e12 frames: 9.53e18) does not
    AddSessionClip(session, 1, 2,
                   {.file = 1, .start = 1'700'000'000'000, .length = 100'000'000'000, .fadeIn = 10, .name = u"End"});
    // "End" and "Offset" (its neighbours by index) would overlap it, and "Offset" lies on top.
    AddSessionClip(session, 1, 3, {.file = 1, .start = 4800, .length = 4800, .stacking = -1, .name = u"Second"});
    // the offset fits (9.2186e18), its out point 1e9 frames (5.3e15) further does not
    AddSessionClip(session, 1, 4,
                   {.file = 1, .start = 0, .length = 1'000'000'000, .offset = 1'742'000'000'000, .name = u"Offset"});
    ASSERT_EQ(Write(), 0);

    const auto& items = AudioGroup()->tracks.at(0)->items;
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0]->start, TickTime(0));
    EXPECT_EQ(items[0]->end, TickTime(4800 * kFrame));
    EXPECT_EQ(items[1]->start, TickTime(4800 * kFrame));
    EXPECT_EQ(items[1]->end, TickTime(9600 * kFrame));
    const auto warning = [](const std::u16string& name) {
        return u"Clip \"" + name + u"\" lies beyond the times a sequence can hold and was left out.";
    };
    EXPECT_EQ(context->warnings, (std::set<std::u16string>{warning(u"Start"), warning(u"End"), warning(u"Offset")}));
}

// One master clip used twice, the second use from further into the file than the first use
// ends: its in point is only taken once its out point has moved.
TEST_F(AudioTrackWritingTest, AMasterClipUsedAgainFurtherOnTakesItsNewRange) {
    auto file = File(1);
    AddSessionTrack(session, 1, 1, 2);
    AddSessionClip(session, 1, 0, {.file = 1, .start = 0, .length = 100, .offset = 0});
    AddSessionClip(session, 1, 1, {.file = 1, .start = 200, .length = 100, .offset = 5000});
    auto track = SessionTrack(0);
    WriteClipMasterClipRange(track.Get(), 0, context);
    WriteClipMasterClipRange(track.Get(), 1, context);
    auto clip = file->GetClip(BE::kMediaType_Audio);
    EXPECT_EQ(clip->GetInPoint(), TickTime(5000 * kFrame));
    EXPECT_EQ(clip->GetOutPoint(), TickTime(5100 * kFrame));
}

}  // namespace
