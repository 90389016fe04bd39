/*
 * Translates items of a built sequence into clips of an in-memory session and checks the fields,
 * return codes and getter calls that result. ProjectBuilder lays out the clips in seconds; the
 * read context carries what a translation needs beside the item, such as file indices, rendered
 * files and track channels, and has to be filled in before the translate call. The interfaces
 * passed in wrap Memory objects, so the tests read the written values straight from those. A
 * result of 1 reports a missing part, but it does not always mean that the remaining steps were
 * left out.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "support/ProjectBuilder.h"
#include "tbses/ComponentAdjustmentsProvider.h"
#include "tbses/MemorySession.h"
#include "translation/AudioTrackRead.h"
#include "translation/ClipRead.h"

namespace {

using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;

// Builds the smallest context used here. File indices, rendered files, track channels and the
// adjustments provider stay as constructed; tests that depend on them fill them in afterwards.
boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext(const ProjectBuilder& project) {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    context->project = project.Project();
    return context;
}

// A clip rendered to a wave file plays that file, not its own media.
TEST(ClipInfo, RenderedItemsTakeTheRenderedFilesIndex) {
    ProjectBuilder project;
    auto sequence = project.Sequence(u"Seq");
    // The numbers are start, end and, where given, source in point, in seconds.
    sequence.AudioTrack(u"A1", {{u"A", 1, 3, 0.5}, {u"B", 4, 5}}).Label(0, 0, "BE.Prefs.LabelColor4");
    auto context = ReadContext(project);
    context->mediaFileIndices = {{u"/media/A.wav", 3}, {u"/media/B.wav", 4}, {u"/render/B.wav", 9}};
    // B now has two candidates, 4 for its own media and 9 for the rendered file, so the index it
    // ends up with tells which path was looked up.
    context->renderedFiles[sequence.ItemRef(0, 1)] = u"/render/B.wav";
    tbses::MemorySession session;
    auto* a = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
    auto* b = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(1));
    tbsdk::InterfacePtr<tbses::IEditAudioClip> clipA(a), clipB(b);
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 0), context, clipA), 0);
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 1), context, clipB), 0);
    EXPECT_EQ(a->fileIndex, 3u);
    EXPECT_EQ(b->fileIndex, 9u);
    EXPECT_EQ(a->name.Text(), u"A");
    // Frames at 48 kHz: the start is 1 s = 48000, the duration 3 - 1 = 2 s = 96000, and the in
    // point 0.5 s = 24000.
    EXPECT_EQ((std::array<int64_t, 3>{a->start, a->duration, a->sourceOffset}), (std::array<int64_t, 3>{48000, 96000, 24000}));
    EXPECT_EQ(a->colorHue, 120.0) << "label colour 4 is a pure green";
    EXPECT_EQ(b->colorHue, 0.0) << "no label: the clip keeps its colour";
    tbsdk::InterfacePtr<tbses::IEditAudioClip> none;
    EXPECT_EQ(tbs::project::TranslateClipInfo(sequence.ItemRef(0, 0), context, none), 1);
}

// Segment frame rates when set, frame sizes and field orders 0 to 2 (others as 0).
TEST(VideoClips, SegmentsAndWholeSequences) {
    // The model holds a rate as ticks per frame, the session as a fraction, so 1001 / 30000 of a
    // second must come back as exactly 30000/1001. Field type 3 lies outside 0 to 2 and becomes 0.
    struct Row {
        TickTime rate;
        int32_t fieldType;
        int64_t numerator, denominator;
        int32_t fieldOrder;
    } rows[] = {
        {TickTime(TickTime::kTicksPerSecond / 25), 1, 25, 1, 1},
        {TickTime(TickTime::kTicksPerSecond * 1001 / 30000), 2, 30000, 1001, 2},
        {qelmediatypes::kTime_Unset, 3, 7, 7, 0},  // no rate written
    };
    for (const auto& row : rows) {
        ProjectBuilder project;
        auto sequence = project.Sequence(u"Seq");
        sequence.VideoTrack(u"V1", {{u"V", 0, 2}});
        sequence.Impl()->FindGroup(BE::kMediaType_Video)->fieldType = row.fieldType;
        sequence.Item(0, 0, BE::kMediaType_Video)->childClip->clip->frameRate = row.rate;
        tbses::MemorySession session;
        auto* video = static_cast<tbses::MemoryVideoClip*>(session.VideoTrack().GetClip(0));
        tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(video);
        auto* before = static_cast<tbses::MemoryVideoSettings*>(video->GetVideoSettings());
        // No row expects 7 from a written field, so a 7 left afterwards means the field was not
        // touched. The unset rate keeps 7/7 while its field order still changes to 0.
        before->rateNumerator = before->rateDenominator = 7;
        before->fieldOrder = 7;
        EXPECT_EQ(tbs::project::TranslateVideoClipTrackItem(sequence.ItemRef(0, 0, BE::kMediaType_Video), ReadContext(project),
                                                            clip),
                  0);
        ASSERT_TRUE(video->settings);
        EXPECT_EQ(video->settings->rateNumerator, row.numerator);
        EXPECT_EQ(video->settings->rateDenominator, row.denominator);
        EXPECT_EQ((std::array<int64_t, 2>{video->settings->width, video->settings->height}), (std::array<int64_t, 2>{1920, 1080}));
        EXPECT_EQ(video->settings->fieldOrder, row.fieldOrder);
    }

    ProjectBuilder project;
    auto sequence = project.Sequence(u"Whole");
    sequence.AudioTrack(u"A1", {{u"A", 1, 3}});
    tbses::MemorySession session;
    auto* video = static_cast<tbses::MemoryVideoClip*>(session.VideoTrack().GetClip(0));
    tbsdk::InterfacePtr<tbses::IEditVideoClip> clip(video);
    EXPECT_EQ(tbs::project::TranslateVideoClipSettings(sequence.Build(), ReadContext(project), clip), 0);
    EXPECT_EQ(video->name.Text(), u"Whole");
    // The clip starts at 0 although the only item starts at 1 s, and it runs to that item's end: 3
    // s x 48000 = 144000 frames.
    EXPECT_EQ((std::array<int64_t, 3>{video->start, video->sourceOffset, video->duration}), (std::array<int64_t, 3>{0, 0, 144000}));
    EXPECT_TRUE(video->wholeSequence);
    EXPECT_EQ(video->settings->rateNumerator, 25);
    EXPECT_EQ(tbs::project::TranslateVideoClipTrackItem(sequence.ItemRef(0, 0), ReadContext(project), clip), 0)
        << "an audio item has no segments: the clip information still counts";
    // Called directly, the segment step answers 1 for the same audio item. The call above does not
    // pass that on, so its 0 is no proof that segments were written.
    tbsdk::InterfacePtr<tbses::IEditVideoSettings> settings(video->GetVideoSettings());
    EXPECT_EQ(tbs::project::TranslateVideoSegments(sequence.ItemRef(0, 0), ReadContext(project), settings), 1);
}

// An audio clip whose every step has something to carry: a disabled item with gain 0.5, its
// own panner, an effect and a sound-adjustments component, twice the speed, a fade out and a
// stereo routing on a one-channel track.
struct AudioClipFixture {
    AudioClipFixture() : sequence(project.Sequence(u"Seq")) {
        sequence.AudioTrack(u"A1", {{u"A", 1, 3, 0.5}})
            .Speed(0, 0, 2.0)
            .Transition(0, 0, false, "Constant Power", 2.5, 3.0)
            .ItemPanner(0, 0, "StereoToStereoPanProcessor", {project.FloatParam(0.25f)});
        auto adjustments = project.Effect("Sound Adjustments", 6);
        adjustments->ids = {qelcore::utility::ImmutableString::Create("ZNW.AdjustmentsModeID")};
        sequence.Chain(0, 0, {project.Volume(1), project.Effect("E", 5), adjustments});
        sequence.Item(0, 0)->enabled = false;
        sequence.Item(0, 0)->childClip->clip->gain = 0.5f;
        context = ReadContext(project);
        context->adjustmentsProvider = &provider;
        context->mediaFileIndices = {{u"/media/A.wav", 3}};
        context->trackChannels = {0};
        tbs::project::CheckClipCrossfades({sequence.ItemRef(0, 0)}, 0, context);
        clip = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
        // Logging starts last, so set-up calls such as NewClip stay out of the log and an empty
        // log means that the translation asked for nothing.
        tbses::testing::SetCallLogging(session, true);
    }
    int Translate() {
        tbsdk::InterfacePtr<tbses::IEditAudioClip> edit(clip);
        return tbs::project::TranslateAudioClipTrackItem(
            Query<BE::IAudioClipTrackItem>(sequence.ItemRef(0, 0)), context, edit);
    }
    /// The session clip's getters, in call order.
    std::vector<std::string> Getters() const {
        std::vector<std::string> getters;
        for (const auto& call : clip->GetCallLog())
            if (call.starts_with("IEditAudioClip::Get")) getters.push_back(call);
        return getters;
    }

    // Order matters: sequence is built from project in the initialiser list. The context is given
    // the address of provider, so the fixture must not be copied or moved while that context is in
    // use.
    ProjectBuilder project;
    tbs::testsupport::SequenceBuilder sequence;
    tbses::ComponentAdjustmentsProvider provider;
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context;
    tbses::MemorySession session;
    tbses::MemoryClip* clip = nullptr;
};

// A session getter that answers null costs its own step only: the other steps all run, each
// getter is asked once in step order, and the instance ids are dropped after every clip.
TEST(AudioClips, EveryStepRunsWhateverTheOthersAnswer) {
    // Each getter is listed once, so a step that runs twice breaks the comparison just as a
    // skipped one does.
    const std::vector<std::string> order{
        "IEditAudioClip::GetState()",       "IEditAudioClip::GetVolume()",
        "IEditAudioClip::GetPanner()",      "IEditAudioClip::GetEffectsRack()",
        "IEditAudioClip::GetAdjustments()", "IEditAudioClip::GetStretch()",
        "IEditAudioClip::GetFadeOut()"};
    struct Row {
        const char* nullGetter;  // null: every getter answers
        // A missing state, volume, panner, effects rack or fade out makes the result 1; missing
        // adjustments or stretch leave it at 0.
        int result;
    } rows[] = {{nullptr, 0},          {"GetState", 1},       {"GetVolume", 1},  {"GetPanner", 1},
                {"GetEffectsRack", 1}, {"GetAdjustments", 0}, {"GetStretch", 0}, {"GetFadeOut", 1}};
    for (const auto& row : rows) {
        // Empty for the row without a null getter, so each comparison with a getter's name below
        // comes out as not skipped.
        const std::string skipped = row.nullGetter ? row.nullGetter : "";
        SCOPED_TRACE(skipped);
        AudioClipFixture f;
        // Set after the fixture is built, so only the translation meets the null. A getter that
        // answers null is still logged, which is why each row expects the same order.
        if (row.nullGetter) tbses::testing::AnswerNull(f.session, "IEditAudioClip::" + skipped);
        EXPECT_EQ(f.Translate(), row.result);
        EXPECT_EQ(f.Getters(), order);
        // This has to hold for the failing rows too, or ids of this clip would still be there for
        // the next one using the context.
        EXPECT_TRUE(f.context->adjustmentsState.empty());

        EXPECT_EQ(f.clip->name.Text(), u"A");
        EXPECT_EQ(f.clip->fileIndex, 3u);
        EXPECT_EQ(f.clip->channelSources, (std::map<uint32_t, uint32_t>{{0, 0}, {1, 1}}));
        EXPECT_EQ(f.clip->clipState != nullptr, skipped != "GetState");
        if (f.clip->clipState) {
            EXPECT_EQ(f.clip->clipState->values.at(1), 0.0f) << "the item is disabled";
        }
        EXPECT_EQ(f.clip->volume != nullptr, skipped != "GetVolume");
        if (f.clip->volume) {
            EXPECT_EQ(f.clip->volume->values.at(1), 0.5f) << "the clip's gain";
        }
        EXPECT_EQ(f.clip->panner != nullptr, skipped != "GetPanner");
        if (f.clip->panner) {
            EXPECT_FALSE(f.clip->panner->effectId.Text().empty());
        }
        // The chain has three components, the volume, E and the adjustments, but the rack receives
        // two effects. A null from GetAdjustments does not change that count.
        EXPECT_EQ(f.clip->rack ? f.clip->rack->effects.size() : 0u, skipped == "GetEffectsRack" ? 0u : 2u);
        EXPECT_EQ(f.clip->adjustments && f.clip->adjustments->text.GetData(), skipped != "GetAdjustments");
        EXPECT_EQ(f.clip->stretch ? f.clip->stretch->ratio : 0.0, skipped == "GetStretch" ? 0.0 : 0.5);
        // Fade times count from the clip's start: the transition ends at 3 s and the clip starts
        // at 1 s, so the end is 2 s = 96000 frames, not 144000.
        EXPECT_EQ(f.clip->fadeOut ? f.clip->fadeOut->end : 0, skipped == "GetFadeOut" ? 0 : 96000)
            << "ends with the clip";
        EXPECT_EQ(tbses::testing::GetUsesHeld(f.session), 0) << "every session object taken is given back";
    }
}

// The clip's routed channels onto session channels numbered from 0 in the track's order; a
// clip rendered to a wave file plays that file's channels as they are.
TEST(AudioClips, ChannelSourcesFollowTheTracksChannels) {
    struct Row {
        const char* name;
        std::vector<uint32_t> trackChannels;
        // With one track channel listed, an unsplit track still receives both channels of a stereo
        // clip, a split one just the listed channel.
        bool split;
        std::vector<int64_t> sources;  // the clip's channel routing, -1 unrouted
        // Maps session channel to source channel. Track channels {1, 0} with routing {4, 2} give
        // session channel 0 routing entry 1, which is 2, and channel 1 entry 0, which is 4. For
        // {2, 3} with {0, 1, -1, 5}, entry 2 is skipped without using up a number, so entry 3
        // becomes {0, 5}.
        std::map<uint32_t, uint32_t> expected;
        // The rendered row is routed {1, 0}, which would swap the channels if it were applied; the
        // straight mapping expected there shows that it is not.
        bool rendered = false;
    } rows[] = {
        {"a stereo clip on a mono track", {0}, false, {0, 1}, {{0, 0}, {1, 1}}},
        {"the same on a split track", {0}, true, {0, 1}, {{0, 0}}},
        {"an unrouted channel takes no number", {2, 3}, false, {0, 1, -1, 5}, {{0, 5}}},
        {"the track's channels in order", {1, 0}, false, {4, 2}, {{0, 2}, {1, 4}}},
        {"a rendered clip", {0, 1}, false, {1, 0}, {{0, 0}, {1, 1}}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ProjectBuilder project;
        project.MediaClip(u"A", 10, uint32_t(row.sources.size()));
        auto sequence = project.Sequence(u"Seq");
        sequence.AudioTrack(u"A1", {{u"A", 0, 2}}).ChannelSources(0, 0, row.sources);
        auto context = ReadContext(project);
        context->trackChannels = row.trackChannels;
        context->trackIsSplit = row.split;
        context->mediaFileIndices = {{u"/media/A.wav", 3}, {u"/render/A.wav", 9}};
        if (row.rendered) context->renderedFiles[sequence.ItemRef(0, 0)] = u"/render/A.wav";
        tbses::MemorySession session;
        auto* clip = static_cast<tbses::MemoryClip*>(session.Track(1).NewClip(0));
        tbsdk::InterfacePtr<tbses::IEditAudioClip> edit(clip);
        EXPECT_EQ(tbs::project::TranslateAudioClipTrackItem(
                      Query<BE::IAudioClipTrackItem>(sequence.ItemRef(0, 0)), context, edit),
                  0);
        EXPECT_EQ(clip->channelSources, row.expected);
        EXPECT_EQ(clip->fileIndex, row.rendered ? 9u : 3u);
    }
}

// An item that is not an audio clip, or no session clip: nothing is written.
TEST(AudioClips, MissingPartsStopBeforeAnythingIsWritten) {
    // The fixture already logs calls, so the empty log below covers both refusals: no session
    // clip, and a child clip without its media clip.
    AudioClipFixture f;
    tbsdk::InterfacePtr<tbses::IEditAudioClip> none;
    EXPECT_EQ(tbs::project::TranslateAudioClipTrackItem(
                  Query<BE::IAudioClipTrackItem>(f.sequence.ItemRef(0, 0)), f.context, none),
              1);
    f.sequence.Item(0, 0)->childClip->clip = nullptr;
    EXPECT_EQ(f.Translate(), 1);
    EXPECT_TRUE(f.clip->GetCallLog().empty());

    // The panner is found through the item, so it is still available after the media clip was
    // removed above.
    BE::InterfaceRef<qelcore::classref::UnknownBase> panner;
    EXPECT_TRUE(tbs::project::GetClipPannerComponent(f.sequence.ItemRef(0, 0), panner));
    // Starts out holding a real panner, so a failed lookup that cleared its output would show.
    BE::InterfaceRef<qelcore::classref::UnknownBase> untouched = panner;
    EXPECT_FALSE(tbs::project::GetClipPannerComponent({}, untouched));
    EXPECT_EQ(untouched.GetShared(), panner.GetShared());
}

}  // namespace
