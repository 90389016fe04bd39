/*
 * Checks how component chains on clips and audio tracks are changed before a render, and the
 * back-end edit actions behind those changes. The fixtures put components straight into the model,
 * run the rendering functions on interface references to the same objects, then read the model
 * again to see what is left. The back end also keeps a running record of edits, each with its kind
 * and the upgrade-lock hold it ran under, and some tests compare the entries added since a saved
 * index. The remaining tests create single actions and run them through an executor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "be/ComponentEditing.h"
#include "qelcore/Errors.h"
#include "frame/StaticConstants.h"
#include "rendering/RenderComponents.h"
#include "support/ProjectBuilder.h"

namespace {

using BE::InterfaceRef;
using BE::model::AudioFilterImpl;
using qelcore::classref::MakeObject;
using qelcore::classref::Query;
using tbs::testsupport::ProjectBuilder;

// Holds one audio clip item whose chain the tests fill and then have edited. The item is kept as a
// model pointer, so the tests see the edits without going through the interfaces.
class RenderComponentsTest : public ::testing::Test {
protected:
    void SetUp() override {
        builder.MediaClip(u"A", 10);
        auto seq = builder.Sequence(u"Proxy").AudioTrack(u"A1", {{u"A", 0, 4}});
        item = seq.Impl()->groups.back()->tracks[0]->items[0];
    }
    // A component named `name` whose filter is intrinsic (1 volume, 2 channel volume),
    // carried over by translation, or neither; "-" makes one without a filter.
    void Add(const char* name, int32_t intrinsic = AudioFilterImpl::kNotIntrinsic, bool carriedOver = false) {
        auto component = MakeObject<BE::model::ComponentImpl>();
        component->matchName = qelcore::utility::ImmutableString(name);
        // With "-" the filter stays null, and the other two arguments have no effect.
        if (std::string(name) != "-") {
            component->filter = MakeObject<AudioFilterImpl>();
            component->filter->intrinsic = intrinsic;
            component->filter->carriedOver = carriedOver;
        }
        component->SetProjectImpl(builder.Impl());
        // Appends to the model's vector directly, with no action or executor involved.
        item->chain->components.push_back(component);
    }
    // Covers each case Add can make: two intrinsic filters, one carried over, one component
    // without a filter and, on request, one effect that is neither intrinsic nor carried over. The
    // last one is what makes the chain non-translatable.
    void AddUsualChain(bool withUncarriedEffect) {
        Add("Volume", AudioFilterImpl::kIntrinsicVolume);
        Add("EQ", AudioFilterImpl::kNotIntrinsic, true);
        Add("-");
        Add("ChannelVolume", AudioFilterImpl::kIntrinsicChannelVolume);
        if (withUncarriedEffect) Add("Reverb");
    }
    // Joins the names in chain order, so one string comparison checks both which components are
    // left and their order.
    std::string Names() const {
        std::string names;
        for (const auto& c : item->chain->components) names += (names.empty() ? "" : ",") + std::string(c->matchName.c_str());
        return names;
    }
    // Item and ClipItem are two interfaces on the same model object, because the function under
    // test takes both.
    InterfaceRef<BE::ITrackItem> Item() const { return BE::model::Ref<BE::ITrackItem>(item); }
    InterfaceRef<BE::IClipTrackItem> ClipItem() const { return BE::model::Ref<BE::IClipTrackItem>(item); }

    ProjectBuilder builder;
    std::shared_ptr<BE::model::TrackItemImpl> item;
};

TEST_F(RenderComponentsTest, OnlyFiltersThatCannotBeCarriedOverCount) {
    tbs::project::RenderSourceOptions options;
    EXPECT_FALSE(tbs::project::HasNonTranslatableAudioFilter(ClipItem(), options));
    AddUsualChain(false);
    // Intrinsic volumes, a carried-over filter and a component without a filter all leave the
    // answer false; adding Reverb alone turns it to true.
    EXPECT_FALSE(tbs::project::HasNonTranslatableAudioFilter(ClipItem(), options));
    Add("Reverb");
    EXPECT_TRUE(tbs::project::HasNonTranslatableAudioFilter(ClipItem(), options));
    EXPECT_FALSE(tbs::project::HasNonTranslatableAudioFilter({}, options));
}

TEST_F(RenderComponentsTest, AComponentThatIsNoAudioFilterComponentIsAProgrammingError) {
    Add("Video");
    // Changing the media type makes the component fail as an audio filter component, and the check
    // throws instead of skipping it.
    item->chain->components.back()->mediaType = BE::kMediaType_Video;
    EXPECT_THROW(tbs::project::HasNonTranslatableAudioFilter(ClipItem(), {}), qelcore::config::NullPtrException);
}

TEST_F(RenderComponentsTest, EffectsAndVolumeAreStrippedAsTheOptionsSay) {
    struct Case {
        uint32_t effectsMode;
        bool stripClipVolume;
        bool uncarriedEffect;
        const char* left;
    };
    // Modes 0 and 3 drop all effects, and mode 2 keeps them. Mode 1 depends on the chain: with
    // Reverb present it gives the same result as mode 2, without it the same as mode 0. In each
    // mode stripClipVolume decides whether Volume and ChannelVolume remain, so mode 1 without
    // stripping and without Reverb leaves "Volume,ChannelVolume".
    const Case cases[] = {
        {0, true, true, ""},
        {3, true, true, ""},
        {0, false, true, "Volume,ChannelVolume"},
        {2, true, true, "EQ,-,Reverb"},
        {2, false, true, "Volume,EQ,-,ChannelVolume,Reverb"},
        {1, true, true, "EQ,-,Reverb"},
        {1, true, false, ""},
        {1, false, false, "Volume,ChannelVolume"},
        {1, false, true, "Volume,EQ,-,ChannelVolume,Reverb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.effectsMode << " strip " << c.stripClipVolume << " uncarried "
                                        << c.uncarriedEffect);
        // The item is shared by all cases, so what the previous one left has to go first.
        item->chain->components.clear();
        AddUsualChain(c.uncarriedEffect);
        tbs::project::RenderSourceOptions options;
        options.effectsMode = c.effectsMode;
        options.stripClipVolume = c.stripClipVolume;
        tbs::project::ApplyComponentRenderOptions(options, Item(), ClipItem());
        EXPECT_EQ(Names(), c.left);
        // A depth of 0 shows that each hold taken during the edit was released again.
        EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
    }
}

TEST_F(RenderComponentsTest, TheChainIsEditedUnderOneHoldOfTheUpgradeLock) {
    struct Case {
        uint32_t effectsMode;
        bool stripClipVolume;
        std::vector<std::string> kinds;
    };
    // Mode 0 without stripping empties the chain and then adds the two volume components back,
    // hence one clear and two adds. Mode 2 with stripping removes just those two and leaves the
    // rest untouched.
    const Case cases[] = {
        {0, false, {"BE.ClearComponents", "BE.AddComponent", "BE.AddComponent"}},
        {2, true, {"BE.RemoveComponent", "BE.RemoveComponent"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.effectsMode);
        item->chain->components.clear();
        AddUsualChain(true);
        // The record keeps growing across cases, so only entries from this index on belong to the
        // call below.
        const size_t before = BE::testing::GetEditRecord().size();
        tbs::project::RenderSourceOptions options;
        options.effectsMode = c.effectsMode;
        options.stripClipVolume = c.stripClipVolume;
        tbs::project::ApplyComponentRenderOptions(options, Item(), ClipItem());
        const auto record = BE::testing::GetEditRecord();
        // Must be fatal: the loop indexes the record by the expected count and would read past its
        // end if fewer edits were made.
        ASSERT_EQ(record.size() - before, c.kinds.size());
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            const auto& edit = record[before + i];
            EXPECT_EQ(edit.kind, c.kinds[i]);
            EXPECT_NE(edit.hold, 0u) << edit.kind;
            EXPECT_EQ(edit.hold, record[before].hold) << "one hold over the whole chain edit";
        }
    }
}

TEST_F(RenderComponentsTest, MissingReferencesChangeNothing) {
    AddUsualChain(true);
    tbs::project::RenderSourceOptions options;
    // Either reference being empty is enough to stop the edit, so each is left out in turn.
    tbs::project::ApplyComponentRenderOptions(options, Item(), {});
    tbs::project::ApplyComponentRenderOptions(options, {}, ClipItem());
    EXPECT_EQ(Names(), "Volume,EQ,-,ChannelVolume,Reverb");
}

TEST(ComponentChainEditorTest, EditsRunThroughTheExecutorAndRefuseWhatCannotApply) {
    ProjectBuilder builder;
    builder.MediaClip(u"A", 10);
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}});
    auto item = seq.Impl()->groups.back()->tracks[0]->items[0];
    auto component = MakeObject<BE::model::ComponentImpl>();
    auto ref = BE::model::Ref<BE::IComponent>(component);
    // The chain's editor only creates actions; nothing changes until the executor, which is
    // queried from the track item, runs them. Execute returns 0 on success and a negative value on
    // refusal.
    auto editor = Query<BE::IComponentChainEditor>(BE::model::Ref<BE::IComponentChain>(item->chain));
    auto executor = Query<BE::IExecutor>(BE::model::Ref<BE::ITrackItem>(item));
    InterfaceRef<qelcore::classref::UnknownBase> out;
    EXPECT_EQ(editor->GetComponentPosition(ref), -1);
    EXPECT_EQ(executor->Execute(editor->CreateAddComponentAction(ref, 0), out), 0);
    EXPECT_EQ(editor->GetComponentPosition(ref), 0);
    EXPECT_LT(executor->Execute(editor->CreateAddComponentAction(ref, 0), out), 0) << "already in the chain";
    // The chain holds one component at this point, so 0 is the only valid position and 1 is
    // refused.
    EXPECT_LT(executor->Execute(editor->CreateRemoveComponentAtPositionAction(1), out), 0);
    EXPECT_EQ(executor->Execute(editor->CreateRemoveComponentAction(ref), out), 0);
    // The component was removed by the call before, so a second removal has nothing to act on and
    // fails.
    EXPECT_LT(executor->Execute(editor->CreateRemoveComponentAction(ref), out), 0);
    EXPECT_EQ(item->chain->components.size(), 0u);
}

}  // namespace

namespace {

using tbs::testsupport::ComponentPtr;

// One stereo track with a chain of its own component, a pre-fader effect, the fader, a
// post-fader effect and a send, and a panner and fader moved away from neutral.
class PrepareAudioTracksTest : public ::testing::Test {
protected:
    // Tests also call this again by hand to get a fresh track, since preparing a track changes it
    // in place. Each call replaces own, fader and track, while builder lives on.
    void SetUp() override {
        builder.MediaClip(u"A", 10);
        auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}});
        own = builder.Component("Track Config", 1, {});
        own->hasAudioConfig = true;
        own->configFlags = 1;
        // The same key goes on the fader level and the pan, so a reset has to clear the animation
        // as well as the plain value.
        MF::Keyframe<float> key;
        key.value = 0.1f;
        fader = builder.Fader(builder.FloatParam(0.25f, {key}), builder.BoolParam(false));
        seq.TrackChain(0, {own, builder.Effect("Pre", 2), fader, builder.Effect("Post", 3), builder.Send(0, builder.FloatParam(1), builder.BoolParam(true))});
        seq.Panner(0, "StereoToStereoPanProcessor", {builder.FloatParam(0.9f, {key})});
        track = seq.AudioTrackImpl(0);
    }
    void Prepare(bool stripClipVolume, bool keepTrackEffects) {
        tbs::project::RenderSourceOptions options;
        options.stripClipVolume = stripClipVolume;
        options.keepTrackEffects = keepTrackEffects;
        // Hands over a list with just this one track; options not set here keep their defaults.
        tbs::project::PrepareAudioTracksForRender(options, {BE::model::Ref<BE::IAudioTrack>(track)});
    }
    std::string Names() const {
        std::string names;
        for (const auto& c : track->chain->components) names += (names.empty() ? "" : ",") + std::string(c->matchName.c_str());
        return names;
    }
    // True only if each component carries a display name; a single one without it gives false.
    bool IsLabelled() const {
        for (const auto& c : track->chain->components)
            if (!c->Has(tbs::constants::kComponentDisplayName)) return false;
        return true;
    }

    ProjectBuilder builder;
    ComponentPtr own, fader;
    std::shared_ptr<BE::model::TrackImpl> track;
};

TEST_F(PrepareAudioTracksTest, TracksKeepOrLoseTheirEffectsAndPanAndVolumeAsTheOptionsSay) {
    struct Case {
        bool strip, keep;
        const char* left;
        bool labelled, neutral;
    };
    // The two options act independently. keep decides whether Pre, Post and Track Send stay and
    // whether the components get labelled; Track Config and Track Fader stay either way. strip
    // decides pan and volume: they are reset to neutral when it is false and left as built when it
    // is true.
    const Case cases[] = {
        {true, true, "Track Config,Pre,Track Fader,Post,Track Send", true, false},
        {true, false, "Track Config,Track Fader", false, false},
        {false, true, "Track Config,Pre,Track Fader,Post,Track Send", true, true},
        {false, false, "Track Config,Track Fader", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "strip " << c.strip << " keep " << c.keep);
        // Every case needs the full chain and the moved fader and panner, which the previous run
        // may have changed.
        SetUp();
        Prepare(c.strip, c.keep);
        EXPECT_EQ(Names(), c.left);
        EXPECT_EQ(IsLabelled(), c.labelled);
        const auto& level = *fader->params[0];
        const auto& pan = *track->panner->params[0];
        // Neutral means level 1.0 without keys and the second parameter true; the fixture starts
        // from 0.25 with one key and false. For the pan, neutral is 0.5 without keys, starting
        // from 0.9 with one key.
        EXPECT_EQ(level.floatValue == 1.0f && level.floatKeys.empty() && fader->params[1]->boolValue, c.neutral);
        EXPECT_EQ(pan.floatValue == 0.5f && pan.floatKeys.empty(), c.neutral);
        EXPECT_EQ(BE::GetBackendUpgradeLock().GetDepth(), 0);
    }
}

TEST_F(PrepareAudioTracksTest, EveryEditHoldsTheUpgradeLockAndTracksWithoutExecutorAreSkipped) {
    const size_t before = BE::testing::GetEditRecord().size();
    Prepare(false, false);
    const auto record = BE::testing::GetEditRecord();
    std::vector<std::string> kinds;
    for (size_t i = before; i < record.size(); ++i) {
        kinds.push_back(record[i].kind);
        EXPECT_NE(record[i].hold, 0u) << record[i].kind;
    }
    // Order counts here: the panner is reset first, then the fader, and the three effects go last.
    // The removals are for Pre, Post and Track Send.
    const std::vector<std::string> expected = {"BE.ResetPanner", "BE.ResetVolume", "BE.RemoveComponent",
                                               "BE.RemoveComponent", "BE.RemoveComponent"};
    EXPECT_EQ(kinds, expected);
    // The three removals share one hold; the resets each have their own.
    EXPECT_EQ(record[before + 2].hold, record[before + 4].hold);
    EXPECT_NE(record[before].hold, record[before + 1].hold);

    // The run above already cut the chain down to two components, so the five-part chain is built
    // again.
    SetUp();
    BE::testing::SetExecutorMissing(true);
    Prepare(false, false);
    // The switch lies outside the fixture, so it is turned back off here for whatever runs next.
    BE::testing::SetExecutorMissing(false);
    EXPECT_EQ(Names(), "Track Config,Pre,Track Fader,Post,Track Send");
}

TEST(ResetComponentActionsTest, VolumesGoBackToUnityAndPannersToCentre) {
    ProjectBuilder builder;
    MF::Keyframe<float> key;
    key.value = 0.3f;
    auto volume = builder.Volume(1, 0.2f);
    volume->params[1]->floatKeys = {key};
    volume->params[0]->SetStatic(true);
    auto channels = builder.ChannelVolume(2, {0.1f, 0.7f});
    // Queried from the volume component, yet it also runs the actions for the channel volume and
    // the panner below.
    auto executor = Query<BE::IExecutor>(BE::model::Ref<BE::IComponent>(volume));
    InterfaceRef<qelcore::classref::UnknownBase> out;
    for (const auto& component : {volume, channels}) {
        auto action = BE::AudioFilterUtilities::CreateResetVolumeComponentAction(BE::model::Ref<BE::IComponent>(component), true, 1);
        // Stops the test before an empty action could reach the executor.
        ASSERT_FALSE(action.IsEmpty());
        EXPECT_EQ(executor->Execute(action, out), 0);
        EXPECT_FALSE(component->params[0]->boolValue) << "bypass off";
        // Parameter 0 is the bypass switch and the levels start at 1, so the channel volume built
        // from 0.1 and 0.7 has two levels to check.
        for (size_t i = 1; i < component->params.size(); ++i) {
            EXPECT_FLOAT_EQ(component->params[i]->floatValue, tbs::testsupport::kUnityVolumeLevel);
            EXPECT_TRUE(component->params[i]->floatKeys.empty());
        }
    }
    // Only volume components and panners have a neutral state to go back to.
    EXPECT_TRUE(BE::AudioFilterUtilities::CreateResetVolumeComponentAction(
                    BE::model::Ref<BE::IComponent>(builder.Effect("EQ", 3)), true, 1).IsEmpty());
    // A missing component gives an empty action, just like one of the wrong kind.
    EXPECT_TRUE(BE::AudioFilterUtilities::CreateResetVolumeComponentAction({}, true, 1).IsEmpty());
    EXPECT_TRUE(BE::AudioFilterUtilities::CreateResetPannerComponentAction(
                    InterfaceRef<qelcore::classref::UnknownBase>::FromObject(BE::model::Ref<BE::IComponent>(volume))).IsEmpty());

    auto panner = MakeObject<BE::model::PannerImpl>();
    // The two parameters start at opposite ends, 0.0 with a key and 1.0 without, and both must end
    // at 0.5 with no keys. This shows that the reset covers every parameter of the panner, not
    // just the first.
    builder.SetPanner(panner, "FiveOnePanProcessor", {builder.FloatParam(0.0f, {key}), builder.FloatParam(1.0f)});
    auto reset = BE::AudioFilterUtilities::CreateResetPannerComponentAction(
        InterfaceRef<qelcore::classref::UnknownBase>::FromObject(BE::model::Ref<BE::IComponent>(panner)));
    EXPECT_EQ(executor->Execute(reset, out), 0);
    for (const auto& param : panner->params) {
        EXPECT_EQ(param->floatValue, 0.5f);
        EXPECT_TRUE(param->floatKeys.empty());
    }
}

}  // namespace
