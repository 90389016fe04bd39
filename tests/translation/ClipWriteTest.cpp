/*
 * Writes session clips into a sequence and checks the items that result, along with return codes
 * and warnings where something does not fit. A test fills a clip through the session's edit
 * interfaces, fetches it again from the query side and passes it on with a context that holds the
 * insert time and a master clip for each file index. The writer places the clip, finds the new
 * item on the track and then sets its properties, so the order of these steps decides what a
 * failure leaves behind. Forced action results outlast a single write until they are reset.
 */
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>

#include <tbs/project/ClipWrite.h>
#include <tbs/project/VolumeTranslation.h>

#include "be/Action.h"
#include "be/LabelColors.h"
#include "frame/StaticConstants.h"
#include "qelcore/CallLog.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "support/ProjectBuilder.h"
#include "support/TranslationFixtures.h"
#include "support/WorkerRun.h"
#include "tbses/MemorySession.h"
#include "translation/ClipLabelColors.h"

namespace {

using namespace tbs::project;
using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::kTicksPerFrame48k;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kSecond = TickTime::kTicksPerSecond;
// Keys into the context's master clip map. kUnknownFile gets no entry there, which makes it the
// case of a file without a master clip.
constexpr uint32_t kMusic = 1, kVoice = 2, kFilm = 3, kSurround = 4, kUnknownFile = 9;

/// A sequence with two stereo audio tracks and two video tracks, master clips for four session
/// files, and a session to take clips from.
struct ClipWriteFixture {
    ClipWriteFixture() {
        auto seq = builder.Sequence(u"Out");
        seq.AudioTrack(u"A1", {}).AudioTrack(u"A2", {}).VideoTrack(u"V1", {}).VideoTrack(u"V2", {});
        sequence = seq.Impl();
        // The arguments after the name are length in seconds, channel count and, for film, that it
        // has video. Tests depend on them: the length decides where a placed item ends, the
        // channel count which panner it gets.
        context->masterClips = {{kMusic, builder.MediaClip(u"music", 30, 2)},
                                {kVoice, builder.MediaClip(u"voice", 30, 1)},
                                {kFilm, builder.MediaClip(u"film", 20, 2, true)},
                                {kSurround, builder.MediaClip(u"surround", 30, 6)}};
        session.SetSampleRate(48000);
    }

    std::shared_ptr<BE::model::TrackImpl> Track(int32_t mediaType, size_t index) const {
        return sequence->FindGroup(mediaType)->tracks.at(index);
    }
    InterfaceRef<BE::IAudioTrack> AudioTrack(size_t index) const {
        return BE::model::Ref<BE::IAudioTrack>(Track(BE::kMediaType_Audio, index));
    }
    InterfaceRef<BE::IClipTrack> VideoTrack(size_t index) const {
        return BE::model::Ref<BE::IClipTrack>(Track(BE::kMediaType_Video, index));
    }
    InterfaceRef<BE::ISequence> Sequence() const { return BE::model::Ref<BE::ISequence>(sequence); }

    /// Session audio clip `index` of track 1, playing `file`.
    tbsdk::InterfacePtr<tbses::IEditAudioClip> EditClip(uint32_t file, uint32_t index = 0) {
        tbsdk::InterfacePtr<tbses::IEditAudioClip> clip(session.Track(1).NewClip(index));
        clip->SetFileIndex(file);
        clip->SetDuration(48000);
        return clip;
    }
    // Reads the clip made by EditClip: the edit side numbers this track 1, the query side 0.
    tbsdk::InterfacePtr<tbses::IQueryAudioClip> QueryClip(uint32_t index = 0) {
        tbsdk::InterfacePtr<tbses::IQueryAudioTrack> track(session.Query()->GetAudioTrack(0));
        return tbsdk::InterfacePtr<tbses::IQueryAudioClip>(track->GetClip(index));
    }
    tbsdk::InterfacePtr<tbses::IQueryVideoClip> QueryVideoClip(uint32_t index = 0) {
        tbsdk::InterfacePtr<tbses::IQueryVideoTrack> track(session.Query()->GetVideoTrack(0));
        return tbsdk::InterfacePtr<tbses::IQueryVideoClip>(track->GetClip(index));
    }
    // The insert time is set first because an audio write places the clip there, whatever start
    // the session clip has.
    int WriteAudio(size_t track, int64_t insertSeconds) {
        context->insertTime = TickTime(insertSeconds * kSecond);
        return WriteAudioClipTrack(QueryClip(), context, Sequence(), AudioTrack(track));
    }

    static float StaticValue(const std::shared_ptr<BE::model::ComponentParamImpl>& param) { return param->floatValue; }
    /// The label hue the clip's child clip reads back; nothing without a label.
    std::optional<double> LabelHue(const std::shared_ptr<BE::model::TrackItemImpl>& item) const {
        double hue = 0;
        // Uses the lookup for reading labels, so a hue passes only if it can be read back from the
        // project.
        if (!ReadClipLabelHue(builder.Project(), BE::model::Ref<BE::IChildClip>(item->childClip), hue)) return std::nullopt;
        return hue;
    }

    ProjectBuilder builder;
    std::shared_ptr<BE::model::SequenceImpl> sequence;
    tbses::MemorySession session;
    boost::intrusive_ptr<WriteTranslationContext> context = tbs::testsupport::MappedWriteContext48k();
};

// Gives TEST_F cases direct use of the fixture's members. Tests that loop over separate cases
// build a new ClipWriteFixture for each, so items of one case do not show up in the next.
class ClipWriteTest : public ::testing::Test, public ClipWriteFixture {};

TEST_F(ClipWriteTest, AnAudioClipIsPlacedAtTheInsertTimeOnItsTrackWithNameLabelGainVolumePanAndEffects) {
    // Derived from a label colour because the sequence stores a label and not a free hue; the
    // value can then come back unchanged.
    const double labelHue = LabelColorToHue(BE::kPrefsLabelColorVal[7]);
    {
        auto clip = EditClip(kVoice);
        clip->SetName(u"Take ä");
        clip->SetColorHue(labelHue);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> volume(clip->GetVolume());
        volume->SetParameter(1, 0.5f);  // the clip's gain
        tbsdk::InterfacePtr<tbses::IEditLane> lane(volume->GetParameterLane(0));
        lane->AddKey(0.25f, 0, false, false);
        lane->AddKey(0.5f, 4800, false, false);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(clip->GetPanner());
        panner->SetEffectId(tbs::constants::kStereoPanner.c_str());
        // A pan becomes value / 200 + 0.5, so -50 gives -0.25 + 0.5 = 0.25, the value checked at
        // the end.
        panner->SetParameter(0, -50.0f);
        tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
        tbsdk::InterfacePtr<tbses::IEditRackEffect> effect(rack->AddRackEffect());
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(effect->GetComponent())->SetEffectId(qelaudiofilters::kAmplifyID);
    }
    ASSERT_EQ(WriteAudio(1, 2), 0);

    EXPECT_TRUE(Track(BE::kMediaType_Audio, 0)->items.empty());
    EXPECT_TRUE(Track(BE::kMediaType_Video, 0)->items.empty());
    ASSERT_EQ(Track(BE::kMediaType_Audio, 1)->items.size(), 1u);
    const auto item = Track(BE::kMediaType_Audio, 1)->items[0];
    EXPECT_EQ(item->start.GetTicks(), 2 * kSecond);
    // The insert time of 2 s plus the 30 s of the voice media; the session clip's duration of
    // 48000 frames, one second, is not applied by this write.
    EXPECT_EQ(item->end.GetTicks(), 32 * kSecond);
    EXPECT_EQ(item->childClip->name, u"Take ä");
    EXPECT_EQ(item->childClip->masterClip, builder.MasterClipImpl(u"voice"));
    ASSERT_TRUE(LabelHue(item));
    EXPECT_DOUBLE_EQ(*LabelHue(item), labelHue);
    EXPECT_FLOAT_EQ(item->childClip->clip->gain, 0.5f);

    const auto& chain = item->chain->components;
    ASSERT_EQ(chain.size(), 3u);
    // The voice file has one channel, which is why a mono volume and, below, a mono-to-stereo
    // panner are expected.
    EXPECT_EQ(chain[0]->matchName.ToString(), "Internal Volume Mono");
    EXPECT_EQ(chain[2]->GetFilterID().ToString(), qelcore::string::UTF16to8(qelaudiofilters::kAmplifyID));
    const auto& levels = chain[0]->params.at(1)->floatKeys;
    ASSERT_EQ(levels.size(), 2u);
    // Lane values go through the session's inverse mapping (×2), then become levels.
    EXPECT_FLOAT_EQ(levels[1].value, 1.0f / GetVolumeLevelScale());
    // Key times do not include the insert time: 4800 frames are 0.1 s, not 2.1 s.
    EXPECT_EQ(levels[1].time.GetTicks(), 4800 * kTicksPerFrame48k);

    EXPECT_EQ(item->panner->classId.ToString(), "MonoToStereoPanProcessor");
    EXPECT_FLOAT_EQ(StaticValue(item->panner->params.at(0)), 0.25f);
}

TEST(ClipWrite, AClipAlreadyAtTheInsertTimeIsNotTheOneWritten) {
    // From the insert's list, and, for an editor that does not report what it placed, the
    // item at the insert time that was not there before.
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "found on the track");
        // This switch outlives the fixture, so it is put back after the loop; left on, later tests
        // would also get empty lists.
        BE::testing::SetPlacedListsLeftEmpty(!listed);
        ClipWriteFixture f;
        // The old item spans 0 to 10 s and so covers the insert time of 5 s as well. A search by
        // time alone could pick it and overwrite its name and gain, which the checks on it rule
        // out.
        auto old = BE::model::AddClipItem(f.Track(BE::kMediaType_Audio, 0), f.builder.MasterClipImpl(u"music"),
                                          TickTime(0), TickTime(10 * kSecond), TickTime(0));
        {
            auto clip = f.EditClip(kVoice);
            clip->SetName(u"New");
            tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 0.25f);
        }
        ASSERT_EQ(f.WriteAudio(0, 5), 0);

        const auto& items = f.Track(BE::kMediaType_Audio, 0)->items;
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(old->childClip->name, u"music");
        EXPECT_FLOAT_EQ(old->childClip->clip->gain, 1.0f);
        EXPECT_EQ(items[1]->start.GetTicks(), 5 * kSecond);
        EXPECT_EQ(items[1]->childClip->name, u"New");
        EXPECT_FLOAT_EQ(items[1]->childClip->clip->gain, 0.25f);
    }
    BE::testing::SetPlacedListsLeftEmpty(false);
}

TEST_F(ClipWriteTest, APanTheItemsPannerCannotTakeLeavesTheRestOfTheClipWritten) {
    {
        auto clip = EditClip(kSurround);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 0.5f);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(clip->GetPanner());
        panner->SetEffectId(tbs::constants::kStereoPanner.c_str());
        panner->SetParameter(0, 100.0f);
        tbsdk::InterfacePtr<tbses::IEditEffectsRack> rack(clip->GetEffectsRack());
        tbsdk::InterfacePtr<tbses::IEditRackEffect> effect(rack->AddRackEffect());
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(effect->GetComponent())->SetEffectId(qelaudiofilters::kAmplifyID);
    }
    // A 5.1 clip in a stereo sequence gets a down-mixing panner: nothing to pan.
    EXPECT_EQ(WriteAudio(0, 0), 0);
    const auto item = Track(BE::kMediaType_Audio, 0)->items.at(0);
    EXPECT_EQ(item->panner->classId.ToString(), "S51ToStereoPanProcessor");
    // Gain and effects arrive although the pan was dropped, so an unusable pan must neither end
    // the write early nor turn its result into 1.
    EXPECT_FLOAT_EQ(item->childClip->clip->gain, 0.5f);
    EXPECT_EQ(item->chain->components.size(), 3u);
}

// One warning for the whole write names the first clip whose pan was left out and counts them
// all; a clip whose pan fits, or that has no pan, adds nothing.
TEST_F(ClipWriteTest, ClipPansLeftOutAreCountedInOneWarningNamingTheFirst) {
    // The surround clip without a pan separates two conditions: an unsuitable panner counts only
    // if there was a pan for it to take. That leaves Surround A, B and C, hence 3.
    const struct {
        const char16_t* name;
        uint32_t file;
        bool panned;
    } clips[] = {{u"Fits", kMusic, true},       {u"Surround A", kSurround, true}, {u"No pan", kSurround, false},
                 {u"Surround B", kSurround, true}, {u"Surround C", kSurround, true}};
    for (uint32_t i = 0; i < std::size(clips); ++i) {
        auto clip = EditClip(clips[i].file, i);
        clip->SetName(clips[i].name);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 1.0f);
        if (!clips[i].panned) continue;
        tbsdk::InterfacePtr<tbses::IEditAudioComponent> panner(clip->GetPanner());
        panner->SetEffectId(tbs::constants::kStereoPanner.c_str());
        panner->SetParameter(0, 20.0f);
    }
    for (uint32_t i = 0; i < std::size(clips); ++i) {
        // Steps of 40 s keep the 30 s items apart, so no insert cuts into an earlier one and item
        // 0 remains the clip named Fits.
        context->insertTime = TickTime(int64_t(i) * 40 * kSecond);
        ASSERT_EQ(WriteAudioClipTrack(QueryClip(i), context, Sequence(), AudioTrack(0)), 0) << i;
    }
    EXPECT_FLOAT_EQ(StaticValue(Track(BE::kMediaType_Audio, 0)->items.at(0)->panner->params.at(0)), 0.6f);  // 20/200+0.5
    // No closing call follows the loop, so the warning has to be brought up to date by the writes
    // themselves. A text with a lower count left in the set would make this comparison fail.
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{u"The pan of 3 clip(s), the first \"Surround A\", could not be carried over: "
                                        u"their panner is of another kind."}));
}

TEST(ClipWrite, AClipSwitchedOffInTheSessionIsWrittenAsADisabledItem) {
    // State parameter 1 is the clip's switch: 0.0 off, 1.0 on; a clip without one plays.
    const struct {
        std::optional<float> state;
        bool enabled;
    } cases[] = {{0.0f, false}, {1.0f, true}, {std::nullopt, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state ? std::to_string(*c.state) : "no state");
        ClipWriteFixture f;
        auto clip = f.EditClip(kMusic);
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 1.0f);
        if (c.state) tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetState())->SetParameter(1, *c.state);
        ASSERT_EQ(f.WriteAudio(0, 1), 0);
        EXPECT_EQ(f.Track(BE::kMediaType_Audio, 0)->items.at(0)->enabled, c.enabled);
    }
    // A refused switch fails the clip.
    ClipWriteFixture f;
    auto clip = f.EditClip(kMusic);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 1.0f);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetState())->SetParameter(1, 0.0f);
    // The insert is not affected; only the later step that disables the item is refused, and that
    // is enough for a result of 1.
    BE::testing::SetActionResult("BE.SetClipItemEnabled", -1);
    EXPECT_EQ(f.WriteAudio(0, 1), 1);
    // Drops the forced result, which would otherwise also refuse the action in later tests.
    BE::testing::ResetExecutorControls();
}

// 2e12 frames of 5292000 ticks (48 kHz) are 1.06e19 ticks, beyond INT64_MAX: the clip is left
// out with a warning and answers 0, so a track writer goes on to its next clip.
TEST_F(ClipWriteTest, AClipWhoseTimesDoNotFitIsLeftOutWithAWarning) {
    auto clip = EditClip(kMusic);
    clip->SetName(u"Far");
    // The insert time passed below is 0 and fits, so the overflow comes from the clip's own start.
    clip->SetStart(2'000'000'000'000);
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(clip->GetVolume())->SetParameter(1, 1.0f);
    EXPECT_EQ(WriteAudio(0, 0), 0);
    EXPECT_TRUE(Track(BE::kMediaType_Audio, 0)->items.empty());
    // The times are checked before an action runs, so there is nothing to undo.
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), 0);
    EXPECT_EQ(context->warnings,
              (std::set<std::u16string>{u"Clip \"Far\" lies beyond the times a sequence can hold and was left out."}));
}

TEST(ClipWrite, FailuresBeforeTheItemIsFoundAnswerOneAndWriteNothing) {
    struct Case {
        const char* name;
        uint32_t file;
        std::function<void(ClipWriteFixture&)> arrange;
    } cases[] = {
        {"file without master clip", kUnknownFile, nullptr},
        {"master clip without audio", kFilm,
         [](ClipWriteFixture& f) { f.builder.MasterClipImpl(u"film")->clips.erase(BE::kMediaType_Audio); }},
        {"insert action fails", kMusic, [](ClipWriteFixture&) { BE::testing::FailNthAction(1, -1); }},
        // The clip goes into the other sequence, so the track given holds no new item.
        {"track of another sequence", kMusic,
         [](ClipWriteFixture& f) { f.sequence = f.builder.Sequence(u"Other").AudioTrack(u"B1", {}).Impl(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClipWriteFixture f;
        f.EditClip(c.file)->SetName(u"Named");
        // Taken before arrange, because the last case replaces f.sequence: the clip then goes into
        // the new sequence while this track still belongs to the first.
        const auto track = f.AudioTrack(0);
        if (c.arrange) c.arrange(f);
        EXPECT_EQ(WriteAudioClipTrack(f.QueryClip(), f.context, f.Sequence(), track), 1);
        EXPECT_TRUE(BE::model::ImplOf<BE::model::TrackImpl>(track)->items.empty());
        // Clears the forced failure so that the next case starts with a working executor.
        BE::testing::ResetExecutorControls();
    }
}

TEST_F(ClipWriteTest, InsertAnswersTwoForMissingInputsAndOneForWhatTheBackEndRefuses) {
    EditClip(kMusic);
    EditClip(kUnknownFile, 1);
    const tbsdk::InterfacePtr<tbses::IQueryClip> music(QueryClip(0).Get());
    const tbsdk::InterfacePtr<tbses::IQueryClip> unknown(QueryClip(1).Get());
    // The last two arguments are the video and the audio track index. The result 2 for a null clip
    // or an empty sequence lets a caller tell missing input from a refusal.
    EXPECT_EQ(InsertAudioClipSelection(nullptr, context, Sequence(), 0, 0), 2);
    EXPECT_EQ(InsertAudioClipSelection(music, context, {}, 0, 0), 2);
    EXPECT_EQ(InsertAudioClipSelection(unknown, context, Sequence(), 0, 0), 1);
    // The insert test refuses a track index past the group's tracks.
    EXPECT_EQ(InsertAudioClipSelection(music, context, Sequence(), 0, 2), 1);
    EXPECT_EQ(InsertVideoClipSelection(music, context, Sequence(), 0, 0), 1);  // no video in it
    // None of the refusals above got as far as running an action, so the valid insert that follows
    // meets an unchanged sequence.
    EXPECT_EQ(BE::testing::GetExecutedActionCount(), 0);
    EXPECT_EQ(InsertAudioClipSelection(music, context, Sequence(), 0, 1), 0);
    EXPECT_EQ(Track(BE::kMediaType_Audio, 1)->items.size(), 1u);
}

TEST_F(ClipWriteTest, AVideoClipGoesToItsVideoTrackAtItsStartFrameWithoutItsAudio) {
    {
        tbsdk::InterfacePtr<tbses::IEditVideoTrack> track(session.EditSide().GetVideoTrack(0));
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(track->GetClip(0));
        clip->SetFileIndex(kFilm);
        clip->SetStart(96000);  // no name, hue 0
    }
    // This value must not survive: unlike the audio write, the video write sets the insert time
    // itself from the clip's start, 96000 frames or 2 s, and leaves it in the context.
    context->insertTime = TickTime(7);
    EXPECT_EQ(WriteVideoClipTrack(QueryVideoClip(), context, Sequence(), VideoTrack(1)), 0);
    EXPECT_EQ(context->insertTime.GetTicks(), 96000 * kTicksPerFrame48k);
    EXPECT_TRUE(Track(BE::kMediaType_Video, 0)->items.empty());
    // The film media has two audio channels as well, so empty audio tracks show that the insert
    // took the video alone.
    for (size_t t = 0; t < 2; ++t) EXPECT_TRUE(Track(BE::kMediaType_Audio, t)->items.empty());
    ASSERT_EQ(Track(BE::kMediaType_Video, 1)->items.size(), 1u);
    const auto item = Track(BE::kMediaType_Video, 1)->items[0];
    EXPECT_EQ(item->start.GetTicks(), 2 * kSecond);
    EXPECT_EQ(item->mediaType, BE::kMediaType_Video);
    // Without a name text the child clip's name is set to empty; hue 0 gives no label.
    EXPECT_EQ(item->childClip->name, u"");
    EXPECT_FALSE(LabelHue(item));
    EXPECT_EQ(WriteVideoClipTrack(nullptr, context, Sequence(), VideoTrack(1)), 1);
}

// The insert names the clip's own track by its media's index and gives the other media's 0.
TEST_F(ClipWriteTest, TheInsertNamesTheTrackOfTheClipsMediaAndZeroForTheOther) {
    tbsdk::InterfacePtr<tbses::IEditAudioComponent>(EditClip(kVoice)->GetVolume())->SetParameter(1, 1.0f);
    {
        tbsdk::InterfacePtr<tbses::IEditVideoTrack> track(session.EditSide().GetVideoTrack(0));
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(track->GetClip(0));
        clip->SetFileIndex(kFilm);
    }
    // Drops the calls made during set-up, so the two entries counted below belong to the two
    // writes.
    qelcore::testing::ClearCallLog();
    ASSERT_EQ(WriteAudio(1, 0), 0);
    ASSERT_EQ(WriteVideoClipTrack(QueryVideoClip(), context, Sequence(), VideoTrack(1)), 0);
    const auto calls = qelcore::testing::GetCallLog("BE::ISequenceEditor::CreatePlaceSelectionAction");
    ASSERT_EQ(calls.size(), 2u);
    // The second and third arguments are the video and the audio track index. Both writes go to
    // track 1 of their own media, so audio gives 0, 1 with media type 2 and video gives 1, 0 with
    // media type 1.
    EXPECT_EQ(calls[0], "BE::ISequenceEditor::CreatePlaceSelectionAction(0, 0, 1, media type 2)");
    EXPECT_EQ(calls[1], "BE::ISequenceEditor::CreatePlaceSelectionAction(0, 1, 0, media type 1)");
}

TEST_F(ClipWriteTest, PropertiesNeedASessionClipAndAClipItem) {
    EditClip(kMusic);
    context->insertTime = TickTime(0);
    // Inserts without writing properties, which leaves a real item to try the property functions
    // on separately.
    ASSERT_EQ(InsertAudioClipSelection(tbsdk::InterfacePtr<tbses::IQueryClip>(QueryClip().Get()), context, Sequence(), 0, 0), 0);
    const auto item = BE::model::Ref<BE::ITrackItem>(Track(BE::kMediaType_Audio, 0)->items.at(0));
    EXPECT_EQ(WriteAudioClipProperties(nullptr, item), 1);
    EXPECT_EQ(WriteAudioClipProperties(tbsdk::InterfacePtr<tbses::IQueryClip>(QueryClip().Get()), {}), 1);
    // Clip and item are both present in the next call, so its 1 comes from the refused naming
    // action and not from missing input as in the two calls before.
    BE::testing::SetActionResult("BE.SetChildClipName", -1);
    EXPECT_EQ(WriteVideoClipProperties(tbsdk::InterfacePtr<tbses::IQueryClip>(QueryClip().Get()), item), 1);
}

TEST_F(ClipWriteTest, AWorkerWritesAClipThroughTheMainThread) {
    {
        auto edit = EditClip(kMusic);
        edit->SetName(u"From a worker");
        tbsdk::InterfacePtr<tbses::IEditAudioComponent>(edit->GetVolume())->SetParameter(1, 0.5f);
    }
    context->insertTime = TickTime(kSecond);
    // The interfaces are fetched before the worker starts. The lambda can capture them by
    // reference because the call below returns only when the worker's result is there.
    const auto sequenceRef = Sequence();
    const auto track = AudioTrack(0);
    auto clip = QueryClip();
    // The calling thread pumps while the worker writes. If it merely waited, edits handed over to
    // the main thread could not run and the write would not finish.
    const int result = tbs::testsupport::RunOnWorkerWhilePumping(
        [&] { return WriteAudioClipTrack(clip, context, sequenceRef, track); });
    EXPECT_EQ(result, 0);
    ASSERT_EQ(Track(BE::kMediaType_Audio, 0)->items.size(), 1u);
    EXPECT_EQ(Track(BE::kMediaType_Audio, 0)->items[0]->childClip->name, u"From a worker");
    EXPECT_FLOAT_EQ(Track(BE::kMediaType_Audio, 0)->items[0]->childClip->clip->gain, 0.5f);
    // A correct result is not enough: an edit made directly on the worker would leave the same
    // item, so the thread of each recorded edit is checked too.
    for (const auto& edit : BE::testing::GetEditRecord()) EXPECT_TRUE(edit.mainThread) << edit.kind;
}

}  // namespace
