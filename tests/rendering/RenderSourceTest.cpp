/*
 * Checks the preparation of a proxy sequence that holds one duplicated track item, ready for its
 * audio to be rendered. `Prepare` runs the code under test on the fixture's source and leaves the
 * proxy and the asset name in members, which the tests inspect through the model objects. The
 * duplicate is stripped as the options say, lengthened by the handles and placed at time 0, so
 * several tests compare it with the source item, which must keep its own state. Other tests call
 * the step that builds the proxy directly, or change the source between two preparations.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "be/SequenceEditing.h"
#include "frame/StaticConstants.h"
#include "qelcore/CallLog.h"
#include "qelcore/Localizer.h"
#include "rendering/RenderSource.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using BE::model::AudioFilterImpl;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

TickTime S(double seconds) { return ProjectBuilder::Seconds(seconds); }

// A source sequence at 25 fps, 720x576, 16:15 pixels, upper field first, with a VR setting and
// preview codec 7; on its one stereo track an item at 4..8 s playing 10 s of media from 1 s.
class RenderSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        masterClip = builder.MediaClip(u"Interview", 10, 2, false, u"/media/takes/Interview.wav");
        auto seq = builder.Sequence(u"Edit").AudioTrack(u"A1", {{u"Interview", 4, 8, 1}});
        source = seq.Impl();
        source->width = 720;
        source->height = 576;
        auto video = source->EnsureGroup(BE::kMediaType_Video);
        video->pixelAspectRatio = qelmediatypes::PixelAspectRatio(16, 15);
        video->fieldType = qelmediatypes::kFieldType_UpperFirst;
        source->vrConfiguration.projection = 1;
        source->vrConfiguration.horizontalView = 90;
        source->Write(tbs::constants::kPreviewRenderingPresetCodec, BE::SerializeableValue<uint32_t>(7), 1);
        item = seq.Item(0, 0);
        // Gain 0.5 and pan 0.9 differ from what stripping leaves behind (gain 1, pan 0.5), so a
        // kept setting can be told from a reset one. The clip's gain is separate from the volume
        // component in the chain, and both are set.
        item->childClip->clip->gain = 0.5f;
        builder.ProjectBuilder::SetPanner(item->panner, "StereoToStereoPanProcessor", {builder.FloatParam(0.9f)});
        item->chain->components = {builder.Volume(1, 0.2f), builder.Effect("Reverb", 2)};
    }
    bool Prepare(const tbs::project::RenderSourceOptions& options) {
        // A marker value: a refused preparation must leave the name alone, and an empty string
        // could not show that.
        assetName = u"untouched";
        return tbs::project::PrepareTrackItemAudioRender(BE::model::Ref<BE::ISequence>(source), Ref(item), options,
                                                          assetName, proxy);
    }
    static InterfaceRef<BE::ITrackItem> Ref(const std::shared_ptr<BE::model::TrackItemImpl>& i) {
        return BE::model::Ref<BE::ITrackItem>(i);
    }
    std::shared_ptr<BE::model::SequenceImpl> Proxy() const { return BE::model::ImplOf<BE::model::SequenceImpl>(proxy); }
    /// The proxy's one placed item (null when there is none).
    std::shared_ptr<BE::model::TrackItemImpl> Placed() const {
        auto audio = Proxy()->FindGroup(BE::kMediaType_Audio);
        // Exactly one track with exactly one item is required, so a non-null result also rules out
        // extra tracks and items.
        if (!audio || audio->tracks.size() != 1 || audio->tracks[0]->items.size() != 1) return nullptr;
        return audio->tracks[0]->items[0];
    }

    ProjectBuilder builder;
    InterfaceRef<BE::IMasterClip> masterClip;
    std::shared_ptr<BE::model::SequenceImpl> source;
    std::shared_ptr<BE::model::TrackItemImpl> item;
    std::u16string assetName;
    InterfaceRef<BE::ISequence> proxy;
};

TEST_F(RenderSourceTest, TheProxyHoldsAPreparedDuplicateWithTheSourcesVideoAndTheClipsAudio) {
    tbs::project::RenderSourceOptions options;
    options.handleSeconds = 2.0;
    ASSERT_TRUE(Prepare(options));
    EXPECT_EQ(proxy->GetName(), u"Proxy Sequence");
    EXPECT_EQ(assetName, u"Interview Extracted");

    // Video: the source's settings, always in BT.709; audio: the clip's rate and layout.
    EXPECT_EQ(proxy->GetVideoFrameRate(), source->videoRate);
    EXPECT_EQ(proxy->GetFrameRect(), source->GetFrameRect());
    EXPECT_EQ(proxy->GetPixelAspectRatio(), qelmediatypes::PixelAspectRatio(16, 15));
    EXPECT_EQ(proxy->GetFieldType(), qelmediatypes::kFieldType_UpperFirst);
    EXPECT_EQ(proxy->GetVideoRenderConfiguration(), source->vrConfiguration);
    EXPECT_EQ(Proxy()->FindGroup(BE::kMediaType_Video)->workingSpace, MF::WorkingSpace::OR709);
    EXPECT_EQ(proxy->GetAudioFrameRate(), item->childClip->clip->frameRate);
    EXPECT_EQ(Proxy()->FindGroup(BE::kMediaType_Audio)->layout, qelmediatypes::CreateStereoChannelLayout());
    ASSERT_TRUE(Proxy()->FindGroup(BE::kMediaType_Data));
    BE::SerializeableValue<uint32_t> codec;
    ASSERT_TRUE(Proxy()->Read(tbs::constants::kPreviewRenderingPresetCodec, codec));
    EXPECT_EQ(codec.GetValue(), 7u);

    // One empty video track and one audio track with the duplicate from 0, lengthened by 1 s of
    // lead (all the media before the in point) and 2 s of tail.
    ASSERT_EQ(Proxy()->FindGroup(BE::kMediaType_Video)->tracks.size(), 1u);
    EXPECT_TRUE(Proxy()->FindGroup(BE::kMediaType_Video)->tracks[0]->items.empty());
    auto placed = Placed();
    ASSERT_TRUE(placed);
    // The extension keeps the duplicate's start at 4 and moves its end to 11. Placing it shifts it
    // to 0 with the length unchanged, 11 - 4 = 7 s.
    EXPECT_EQ(std::make_tuple(placed->start, placed->end), std::make_tuple(S(0), S(7)));
    EXPECT_EQ(std::make_tuple(placed->childClip->clip->inPoint, placed->childClip->clip->outPoint),
              std::make_tuple(S(0), S(7)));
    EXPECT_EQ(proxy->GetDuration(), S(7));

    // The source item is not edited; only its expanded start is stored on it.
    EXPECT_NE(placed, item);
    // Clip and chain have to be copies of their own: if they were shared, stripping or lengthening
    // the duplicate would change the source item too.
    EXPECT_NE(placed->childClip->clip, item->childClip->clip);
    EXPECT_NE(placed->chain, item->chain);
    EXPECT_EQ(std::make_tuple(item->start, item->end, item->childClip->clip->inPoint, item->childClip->clip->outPoint),
              std::make_tuple(S(4), S(8), S(1), S(5)));
    EXPECT_EQ(item->chain->components.size(), 2u);
    EXPECT_EQ(item->childClip->clip->gain, 0.5f);
    EXPECT_EQ(item->panner->params[0]->floatValue, 0.9f);
    BE::SerializeableValue<int64_t> expanded;
    ASSERT_TRUE(item->Read(tbs::constants::kExpandedOffset, expanded));
    // The item's start less the lead, 4 - 1 = 3 s. It is measured in the source sequence's time,
    // not the proxy's, where the duplicate begins at 0.
    EXPECT_EQ(expanded.GetValue(), S(3).GetTicks());
    EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
}

TEST_F(RenderSourceTest, EffectsModeAndStripDecideWhatThePlacedDuplicateKeeps) {
    struct Case {
        uint32_t effectsMode;
        bool strip;
        size_t components;  // of Volume, Reverb
        float gain, pan;
    };
    // Mode 0 drops the effect, and modes 1 and 2 keep this one. Stripping drops the volume
    // component and also resets gain and pan. So mode 0 unstripped leaves 2 - 1 = 1 component,
    // mode 0 stripped leaves none, and mode 1 stripped leaves the effect alone.
    const Case cases[] = {
        {0, true, 0, 1.0f, 0.5f},  {0, false, 1, 0.5f, 0.9f}, {1, true, 1, 1.0f, 0.5f},
        {1, false, 2, 0.5f, 0.9f}, {2, true, 1, 1.0f, 0.5f},  {2, false, 2, 0.5f, 0.9f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.effectsMode << " strip " << c.strip);
        tbs::project::RenderSourceOptions options;
        options.effectsMode = c.effectsMode;
        options.stripClipVolume = c.strip;
        ASSERT_TRUE(Prepare(options));
        auto placed = Placed();
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->chain->components.size(), c.components);
        EXPECT_EQ(placed->childClip->clip->gain, c.gain);
        EXPECT_EQ(placed->panner->params[0]->floatValue, c.pan);
        // The same source item serves all six cases, so a component lost here would also falsify
        // the counts of the next case.
        EXPECT_EQ(item->chain->components.size(), 2u) << "the source keeps its chain";
    }
}

TEST_F(RenderSourceTest, HandlesLengthenThePlacedDuplicateAsFarAsTheMediaReaches) {
    const struct {
        double in, handle;
        // As the duplicate is placed at 0, its end equals the out point minus the in point, for
        // example 9 - 1 = 8.
        double end, inPoint, outPoint;
    } cases[] = {
        {1, 0, 4, 1, 5},     // no handles: the item's own 4 s
        {1, 2, 7, 0, 7},     // 1 s of lead, 2 s of tail
        {3, 2, 8, 1, 9},     // full handles both sides
        {3, 86400, 10, 0, 10},  // everything the media holds
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "in " << c.in << " handle " << c.handle);
        // In and out point move together, so the item still plays 4 s and its place at 4..8 s
        // stays true. With in point 3 and a huge handle, 3 s remain before the in point and 10 - 7
        // = 3 s after the out point: 4 + 3 + 3 = 10.
        item->childClip->clip->inPoint = S(c.in);
        item->childClip->clip->outPoint = S(c.in + 4);
        tbs::project::RenderSourceOptions options;
        options.handleSeconds = c.handle;
        ASSERT_TRUE(Prepare(options));
        auto placed = Placed();
        ASSERT_TRUE(placed);
        EXPECT_EQ(placed->end, S(c.end));
        EXPECT_EQ(placed->childClip->clip->inPoint, S(c.inPoint));
        EXPECT_EQ(placed->childClip->clip->outPoint, S(c.outPoint));
    }
}

TEST_F(RenderSourceTest, TheAssetNameIsTheClipsFilePartCutTo200CharactersWithTheClipNumber) {
    const std::u16string long200(200, u'x');
    const struct {
        std::u16string name;
        uint64_t number;
        std::u16string asset;
    } cases[] = {
        {u"/media/takes/Interview.wav", 0, u"Interview.wav Extracted"},
        {u"Interview.wav", 2, u"Interview.wav Extracted 2"},
        {u"C:\\takes\\Tone", 12, u"Tone Extracted 12"},
        {long200, 0, long200 + u" Extracted"},
        {long200 + u"y", 0, long200 + u" Extracted"},
    };
    // The name belongs to the master clip and the number to the item's own clip, so the cases set
    // them on two objects.
    auto clip = BE::model::ImplOf<BE::model::MasterClipImpl>(masterClip);
    for (const auto& c : cases) {
        SCOPED_TRACE(qelcore::string::UTF16to8(c.name));
        clip->name = c.name;
        item->childClip->clip->number = c.number;
        ASSERT_TRUE(Prepare({}));
        EXPECT_EQ(assetName, c.asset);
    }
    // The text is fetched during the preparation, so a new one takes effect at the next call; @0
    // marks the place of the name. The clip number is still 0 from the last case, which is why
    // none is appended.
    qelcore::config::testing::SetLocalizedText("$$$/KeldranTembrelInterchange/RenderAudio/RenderedAssetSuffix", u"@0 (extrait)");
    clip->name = u"Tone";
    ASSERT_TRUE(Prepare({}));
    EXPECT_EQ(assetName, u"Tone (extrait)");
}

TEST_F(RenderSourceTest, ItemsWithoutAudioClipOrMasterClipGiveNoProxy) {
    // An empty sequence and an empty item are each refused with false.
    EXPECT_FALSE(tbs::project::PrepareTrackItemAudioRender({}, Ref(item), {}, assetName, proxy));
    EXPECT_FALSE(tbs::project::PrepareTrackItemAudioRender(BE::model::Ref<BE::ISequence>(source), {}, {}, assetName, proxy));
    item->childClip->masterClip = nullptr;
    EXPECT_FALSE(Prepare({}));
    EXPECT_EQ(assetName, u"untouched");
    // Builds a new item with its master clip in place, so that the media type is the one obstacle
    // left for the next call.
    SetUp();
    item->childClip->clip->mediaType = BE::kMediaType_Video;
    EXPECT_FALSE(Prepare({}));
    // No preparation has succeeded in this test, so anything found here would be a proxy left
    // behind by a refused one.
    EXPECT_TRUE(proxy.IsEmpty());
    EXPECT_TRUE(tbs::project::GetTrackItemAudioClip(Ref(item)).IsEmpty());
    EXPECT_TRUE(tbs::project::BuildProxySequence(BE::model::Ref<BE::ISequence>(source), {}, true, true).IsEmpty());
}

TEST_F(RenderSourceTest, AnEmptyItemGivesTwoEmptyTracksAndTheVideoFrameDecidesTheMediaType) {
    // Builds a proxy from a duplicate of the given length. Only `end` is changed; the clip's in
    // and out points keep their 4 s. The log is cleared just before the build, so that it holds
    // the calls of that build and none from earlier ones.
    auto proxyOf = [&](TickTime length) {
        auto duplicate = BE::model::ImplOf<BE::model::TrackItemImpl>(Ref(item)->Duplicate());
        duplicate->end = duplicate->start + length;
        qelcore::testing::ClearCallLog();
        return tbs::project::BuildProxySequence(BE::model::Ref<BE::ISequence>(source),
                                                BE::model::Ref<BE::IAudioClipTrackItem>(duplicate), false, false);
    };
    // A length of zero is not a failure: the proxy and both tracks are made, but nothing is
    // placed.
    proxy = proxyOf(TickTime{0});
    ASSERT_FALSE(proxy.IsEmpty());
    EXPECT_EQ(Proxy()->FindGroup(BE::kMediaType_Video)->tracks.size(), 1u);
    ASSERT_EQ(Proxy()->FindGroup(BE::kMediaType_Audio)->tracks.size(), 1u);
    EXPECT_TRUE(Proxy()->FindGroup(BE::kMediaType_Audio)->tracks[0]->items.empty());

    // The frame rate is held as the duration of one frame in ticks, at 25 fps 254016000000 / 25 =
    // 10160640000, so multiplying it by 50 gives a length of exactly 50 frames.
    const TickTime frame = source->videoRate;
    const struct {
        TickTime length;
        const char* type;
    } cases[] = {{TickTime(frame.GetTicks() * 50), "media type 1"}, {TickTime(frame.GetTicks() * 50 + 1), "media type 2"}};
    // Exactly 50 frames are placed as media type 1. One tick more leaves a remainder after
    // division by the frame, and type 2 is used.
    for (const auto& c : cases) {
        proxy = proxyOf(c.length);
        const auto calls = qelcore::testing::GetCallLog("BE::ISequenceEditor::CreatePlaceSelectionAction");
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_NE(calls[0].find(c.type), std::string::npos) << calls[0];
        ASSERT_TRUE(Placed());
        // The placed end equals the length to the tick: the odd tick of the second case must not
        // be rounded away to a whole frame.
        EXPECT_EQ(Placed()->end, c.length);
    }
}

TEST_F(RenderSourceTest, ASourceWithoutCodecGivesTheProxyCodecZero) {
    // With the property gone from the source, the proxy still gets one, holding 0. The read below
    // asserts that it exists before its value is compared.
    source->Remove(tbs::constants::kPreviewRenderingPresetCodec);
    ASSERT_TRUE(Prepare({}));
    BE::SerializeableValue<uint32_t> codec;
    ASSERT_TRUE(Proxy()->Read(tbs::constants::kPreviewRenderingPresetCodec, codec));
    EXPECT_EQ(codec.GetValue(), 0u);
    auto store = Query<BE::IProperties>(proxy);
    // The setter replaces the 0 already stored and answers 0 for success; reading it back proves
    // the write.
    EXPECT_EQ(tbs::project::SetUInt32Property(store, tbs::constants::kPreviewRenderingPresetCodec, 9, 1), 0);
    ASSERT_TRUE(store->Read(tbs::constants::kPreviewRenderingPresetCodec, codec));
    EXPECT_EQ(codec.GetValue(), 9u);
}

}  // namespace
