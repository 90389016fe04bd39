/*
 * Checks the queries that tell what kind of clip a track item holds, which source channel feeds
 * each output, and where its times fall in frames. The fixture lays out one clip of each kind on a
 * single audio track, and tests address them by position through the Item enum. A read context
 * supplies the session's frame length, the project and the list of rendered files; changing one of
 * these, or the clip behind an item, changes the answers. Several tests alter the backend objects
 * between calls, so the order of their steps matters.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <boost/intrusive_ptr.hpp>

#include "be/AudioRenderable.h"
#include "frame/StaticConstants.h"
#include "ml/MediaBackend.h"
#include "rendering/SyntheticClipMedia.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "translation/ClipQueries.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::project::ChannelRouting;
using tbs::testsupport::ProjectBuilder;

// The length of one frame at 48000 a second, in ticks; times divided by it give sample frames.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;

// Without a project the context cannot select the native importer, so routing follows the clip's
// own channel sources.
boost::intrusive_ptr<tbs::project::ReadTranslationContext> Context(
    const InterfaceRef<BE::IProject>& project = {}) {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    context->project = project;
    return context;
}

/// One audio track holding one clip of each kind, in this order.
class ClipQueriesTest : public ::testing::Test {
public:
    // The values are used as indices into the track, so their order has to match the list of clips
    // passed to AudioTrack in SetUp.
    enum Item { kPlain, kDoubled, kRemapped, kNested, kSynthetic, kPathless, kMulti, kItemCount };

protected:
    void SetUp() override {
        // The sources are made first because the track below refers to them by name.
        builder.Sequence(u"Inner").AudioTrack(u"I1", {{u"InnerClip", 0, 4}}).InProjectTree();
        builder.SyntheticClip(u"Synth", 4, u"/synthetic/bars");
        builder.PathlessClip(u"NoPath", 4);
        builder.MediaClip(u"Multi", 4);
        // A second audio stream with content of its own: the master clip numbers its channels after the
        // first's.
        auto multi = builder.MasterClipImpl(u"Multi");
        // The copy stands for the second stream. Giving it a content object of its own is what
        // lets a channel source say which stream it means.
        auto second = multi->clips.at(BE::kMediaType_Audio)->Copy();
        second->content = qelcore::classref::MakeObject<BE::model::ContentImpl>();
        multi->moreAudioClips.push_back(second);

        sequence
            .AudioTrack(u"A1", {{u"Plain", 1, 3, 0.5},
                                {u"Doubled", 4, 6},
                                {u"Remapped", 7, 9},
                                {u"Inner", 10, 12},
                                {u"Synth", 13, 15},
                                {u"NoPath", 16, 18},
                                {u"Multi", 19, 21}})
            .ChannelSources(0, kDoubled, {0, 0})
            .Remapped(0, kRemapped);
        // Output 0 is left unrouted and output 1 takes channel 0 of the second stream. The routing
        // is then expected to hold the single entry 1 to 1, with the source numbered across the
        // master clip and not within its stream.
        auto multiClip = sequence.Item(0, kMulti)->childClip->clip;
        multiClip->channelSources = {{multiClip->content, BE::IAudioClip::kUnroutedChannel},
                                     {second->content, 0}};
    }
    InterfaceRef<BE::ITrackItem> At(Item item) const { return sequence.ItemRef(0, item); }

    tbs::testsupport::TempDir temp;
    // Uses temp, and sequence below uses builder, so these three members depend on their
    // declaration order.
    ProjectBuilder builder{temp.WidePath("clips.sproj")};
    tbs::testsupport::SequenceBuilder sequence = builder.Sequence(u"Main");
};

// One item with the answers expected from each query.
struct KindCase {
    ClipQueriesTest::Item item;
    const char16_t* name;
    bool nested;
    bool synthetic;
    const char16_t* path;  // null: no media path
    bool remapped;
    // False when two outputs share a source, as in the doubled clip, where outputs 0 and 1 both
    // read source 0.
    bool unique;
    // Maps an output channel to the source channel that feeds it; an unrouted output has no entry.
    ChannelRouting routing;
};

TEST_F(ClipQueriesTest, EachKindOfClipAnswersItsQueries) {
    const std::vector<KindCase> cases = {
        {kPlain, u"Plain", false, false, u"/media/Plain.wav", false, true, {{0, 0}, {1, 1}}},
        {kDoubled, u"Doubled", false, false, u"/media/Doubled.wav", false, false, {{0, 0}, {1, 0}}},
        {kRemapped, u"Remapped", false, false, u"/media/Remapped.wav", true, true, {{0, 0}, {1, 1}}},
        {kNested, u"Inner", true, false, nullptr, false, true, {{0, 0}, {1, 1}}},
        {kSynthetic, u"Synth", false, true, nullptr, false, true, {{0, 0}, {1, 1}}},
        {kPathless, u"NoPath", false, false, nullptr, false, true, {{0, 0}, {1, 1}}},
        {kMulti, u"Multi", false, false, u"/media/Multi.wav", false, true, {{1, 1}}},
    };
    auto context = Context();
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.name));
        const auto item = At(c.item);
        EXPECT_EQ(tbs::project::GetClipName(item), c.name);
        EXPECT_TRUE(tbs::project::GetClip(item));
        EXPECT_EQ(tbs::project::IsNestedSequence(item), c.nested);
        EXPECT_EQ(tbs::project::IsSyntheticClipMedia(item), c.synthetic);
        // A marker that shows whether the query wrote to its result, whatever it returned.
        std::u16string path = u"untouched";
        EXPECT_EQ(tbs::project::GetTrackItemMediaPath(item, path), c.path != nullptr);
        // The pathless item also returns false, yet its path is overwritten. Callers must
        // therefore go by the return value and not expect their old path to survive a failure.
        EXPECT_EQ(path, c.path ? c.path : (c.item == kPathless ? u"" : u"untouched"))
            << "nested and synthetic items leave the path alone";
        EXPECT_EQ(tbs::project::IsFileBasedClip(item), c.path != nullptr);
        EXPECT_EQ(tbs::project::HasTimeRemapping(item), c.remapped);
        EXPECT_EQ(tbs::project::GetClipChannelRouting(item, context), c.routing);
        EXPECT_EQ(tbs::project::HasUniqueChannelRouting(item, context), c.unique);
    }

    // Empty links answer their empty values.
    EXPECT_FALSE(tbs::project::GetClip({}));
    EXPECT_EQ(tbs::project::GetClipName({}), u"");
    EXPECT_FALSE(tbs::project::IsNestedSequence({}));
    EXPECT_FALSE(tbs::project::IsSyntheticClipMedia({}));
    EXPECT_FALSE(tbs::project::HasTimeRemapping({}));
    EXPECT_TRUE(tbs::project::GetClipChannelRouting({}, context).empty());
    // An empty routing has no source used twice, so a null item counts as unique although it
    // routes nothing.
    EXPECT_TRUE(tbs::project::HasUniqueChannelRouting({}, context));
}

TEST_F(ClipQueriesTest, NativeImporterProjectsAndRenderedItemsRouteEachChannelToItself) {
    const ChannelRouting identity{{0, 0}, {1, 1}};
    auto rendered = Context();
    // The map is keyed by the item. A rendered file already has the routing applied, so the
    // doubled clip's entries 0 to 0 and 1 to 0 give way to the identity, while other items in the
    // same context keep theirs.
    rendered->renderedFiles[At(kDoubled)] = u"/render/Doubled.wav";
    EXPECT_EQ(tbs::project::GetClipChannelRouting(At(kDoubled), rendered), identity);
    EXPECT_EQ(tbs::project::GetClipChannelRouting(At(kMulti), rendered), (ChannelRouting{{1, 1}}))
        << "only the rendered item";

    BE::model::Ref<BE::IProperties>(builder.Impl())
        ->Write(tbs::constants::kUseKdProjNativeImporter, BE::SerializeableValue<bool>(true), 1);
    // The project is passed this time, since the importer setting is looked up through the
    // context. It overrides the channel sources of both clips checked below.
    auto native = Context(builder.Project());
    EXPECT_TRUE(tbs::project::HasUniqueChannelRouting(At(kDoubled), native));
    EXPECT_EQ(tbs::project::GetClipChannelRouting(At(kMulti), native), identity) << "unrouted channels too";
}

TEST(RoutingUsesAnyChannel, MatchesOutputChannels) {
    // Outputs 1 and 3 both read source 0. Asking for {0, 3} succeeds through output 3, while {0,
    // 2} fails although 0 occurs as a source.
    const ChannelRouting routing{{1, 0}, {3, 0}};
    EXPECT_TRUE(tbs::project::RoutingUsesAnyChannel({0, 3}, routing));
    EXPECT_FALSE(tbs::project::RoutingUsesAnyChannel({0, 2}, routing)) << "source channels are not outputs";
    EXPECT_FALSE(tbs::project::RoutingUsesAnyChannel({}, routing));
    EXPECT_FALSE(tbs::project::RoutingUsesAnyChannel({1}, {}));
}

TEST_F(ClipQueriesTest, TimesConvertToFramesAtTheItemsRate) {
    auto context = Context();
    const auto plain = At(kPlain);
    EXPECT_EQ(tbs::project::GetTrackItemFrameRate(plain, context), TickTime(kTicksPerFrame));
    // Plain lies from 1 s to 3 s with an in point of 0.5 s. At 48000 frames a second that gives
    // 48000, 144000, a duration of 96000 and an in point of 24000; the content end at 2.5 s is
    // 120000.
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames(plain, context), 48000);
    EXPECT_EQ(tbs::project::GetTrackItemEndFrames(plain, context), 144000);
    EXPECT_EQ(tbs::project::GetTrackItemDurationFrames(plain, context), 96000);
    EXPECT_EQ(tbs::project::GetClipInPointFrames(plain, context), 24000);
    EXPECT_EQ(tbs::project::GetClipContentOutPointFrames(plain, context), 120000)
        << "the content is 2.5 s long";
    // The clip's own rate counts, not the context's.
    sequence.Item(0, kPlain)->childClip->clip->frameRate = TickTime(TickTime::kTicksPerSecond / 1000);
    // The start is still 1 s, which is now 1000 frames, while the context stays at 48000.
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames(plain, context), 1000);

    // The clip still has its own valid rate here, yet the results are 0: a context without a
    // usable frame length stops the conversion before the clip's rate counts. Zero is tried as
    // well as the unset value because it would otherwise be a divisor.
    for (int64_t unset : {TickTime::kUnsetTicks, int64_t(0)}) {
        auto none = Context();
        none->ticksPerFrame = unset;
        EXPECT_EQ(tbs::project::GetTrackItemStartFrames(plain, none), 0);
        EXPECT_EQ(tbs::project::TicksToTrackItemFrames(TickTime(TickTime::kTicksPerSecond), plain, none), 0);
    }
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames({}, context), 0);
    EXPECT_EQ(tbs::project::GetClipInPointFrames({}, context), 0);
    EXPECT_TRUE(tbs::project::GetTrackItemFrameRate({}, context).IsUnset());
}

TEST_F(ClipQueriesTest, VideoItemsConvertAtTheSessionRate) {
    sequence.VideoTrack(u"V1", {{u"Picture", 2, 4}});
    const auto video = sequence.ItemRef(0, 0, BE::kMediaType_Video);
    auto context = Context();
    EXPECT_EQ(tbs::project::GetTrackItemFrameRate(video, context), TickTime(TickTime::kTicksPerSecond / 25));
    // The item reports its own rate of 25, but its start at 2 s is counted in session frames: 2 *
    // 48000 = 96000, not 50.
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames(video, context), 96000);
    // Without a rate of its own nothing converts.
    sequence.Item(0, 0, BE::kMediaType_Video)->childClip->clip->frameRate = qelmediatypes::kTime_Unset;
    // The session rate does not stand in for the missing one. An unset clip rate yields 0, which
    // cannot be told from a real start at 0.
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames(video, context), 0);
}

/// A renderable with nothing to render.
class SilentRenderable : public BE::IAudioRenderable {
public:
    void* QueryMap(const qelcore::utility::Guid& iid) override {
        return qelcore::classref::QueryInterfaces<BE::IAudioRenderable>(this, iid);
    }
    qelmediatypes::AudioChannelLayout GetChannelLayout() const override {
        return qelmediatypes::CreateStereoChannelLayout();
    }
    // Deliberately different from the context's frame length in the test below, so that the two
    // rates can be told apart.
    qelmediatypes::FrameRate GetFrameRate() const override { return TickTime(kTicksPerFrame); }
    TickTime GetDuration() const override { return TickTime(0); }
    std::vector<BE::PlacedAudio> GetPlacedAudio() const override { return {}; }
    void HashAudioRender(qelcore::utility::HashValueMixerState&, bool) const override {}
};

TEST_F(ClipQueriesTest, AClipLessRenderableItemRunsAtTheContextsRate) {
    auto item = sequence.Item(0, kPlain);
    item->childClip.reset();
    auto context = Context();
    // Twice the frame length means 24000 frames a second, so the item's start at 1 s becomes frame
    // 24000.
    context->ticksPerFrame = kTicksPerFrame * 2;
    // Checked before the renderable is attached, to show that the context's rate is not a general
    // fallback for items without a clip.
    EXPECT_TRUE(tbs::project::GetTrackItemFrameRate(At(kPlain), context).IsUnset())
        << "neither clip nor renderable";
    item->clipLessRenderable = std::make_shared<SilentRenderable>();
    EXPECT_EQ(tbs::project::GetTrackItemFrameRate(At(kPlain), context), TickTime(kTicksPerFrame * 2));
    EXPECT_EQ(tbs::project::GetTrackItemStartFrames(At(kPlain), context), 24000);
    EXPECT_EQ(tbs::project::GetClipInPointFrames(At(kPlain), context), 0) << "no clip";
    EXPECT_TRUE(tbs::project::GetClipChannelRouting(At(kPlain), context).empty());
}

TEST_F(ClipQueriesTest, SyntheticMediaIsAPathWithoutFileThatTheImporterTakesOrANumber) {
    const auto existing = temp.Path() / "real.wav";
    // The temporary stream is closed at the end of this statement, so the file is on disk before
    // any query looks for it.
    std::ofstream(existing) << "x";
    // accepted is what the importer is told to answer for the path; synthetic is the expected
    // result.
    struct Case {
        std::u16string path;
        bool accepted;
        bool synthetic;
    };
    // There are two ways to be synthetic: the importer accepts a path where no file exists, or the
    // text is a number. The number must be above 0 and fit in 32 bits, so 17 passes without the
    // importer, while 0 and 4294967296, which is 2 to the power of 32, do not.
    const std::vector<Case> cases = {
        {u"/synthetic/bars", true, true},
        {u"/synthetic/other", false, false},
        {u"17", false, true},
        {u" +17", false, true},  // read as the number reader reads it: blanks and a sign first
        {u"0", false, false},
        {u"4294967296", false, false},
        {u"abc", false, false},
        {qelcore::string::UTF8to16(existing.string()), true, false},  // a file is there
    };
    auto item = sequence.Item(0, kPlain);
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.path));
        ML::testing::SetAcceptedPath(c.path, c.accepted);
        // The same item gets new media in each round, so nothing but the path and the importer's
        // answer differs between cases.
        item->childClip->clip->content->media = builder.Impl()->AddMedia(c.path);
        EXPECT_EQ(tbs::project::IsSyntheticClipMedia(At(kPlain)), c.synthetic);
        // File-based here means media with a path that is not synthetic. It does not mean that the
        // file exists: "abc" counts as file-based too.
        EXPECT_EQ(tbs::project::IsFileBasedClip(At(kPlain)), !c.synthetic);
    }
    // Without the importer registry only a number is synthetic.
    ML::testing::SetImporterFactoryRegistered(false);
    // The loop had the importer accept this very path, so the missing registry is what turns the
    // answer to false.
    item->childClip->clip->content->media = builder.Impl()->AddMedia(u"/synthetic/bars");
    EXPECT_FALSE(tbs::project::IsSyntheticClipMedia(At(kPlain)));
    // This setting does not belong to the fixture, so it is put back for the tests that run
    // afterwards.
    ML::testing::SetImporterFactoryRegistered(true);
}

}  // namespace
