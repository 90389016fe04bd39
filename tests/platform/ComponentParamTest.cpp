/*
 * Exercises keyframe parameters, component chains, bypass and the project file's round trip
 * through the BE interfaces, on small projects put together by ProjectBuilder. The fixture tests
 * share the shape of one audio clip item. They set up or alter its implementation objects directly
 * and look at the outcome through interfaces obtained with Query, or the other way round. Edits to
 * keys, chains and bypass go through actions, which an editor or component creates and
 * ExecuteAction runs, with 0 for success. The round-trip tests save to a temporary folder, open
 * the file again and repeat their checks on the loaded objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "be/ComponentEditing.h"
#include "be/model/Change.h"
#include "be/model/ProjectFile.h"
#include "be/model/ProjectModel.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"

namespace {

using BE::InterfaceRef;
using qelcore::classref::Query;
using qelmediatypes::TickTime;
using tbs::testsupport::ProjectBuilder;

// The two bounds take in every key these tests place, negative times included, so a read over them
// returns the whole list.
const TickTime kWindowStart(-91445760000000000);
const TickTime kWindowEnd(91445760000000000);

// Derives the marker fields from the seed, so that a field dropped on its way through an action or
// a file shows up when keys are compared. Seed 1 gives interpolation 3, secondField 0xC0DE0001,
// firstBlock 16 up to 31 and secondBlock 254 down to 239.
template <typename T>
MF::Keyframe<T> FullKey(int64_t ticks, T value, uint8_t seed) {
    MF::Keyframe<T> key;
    key.time = TickTime(ticks);
    key.interpolation = 2u + seed;
    key.secondField = 0xC0DE0000u + seed;
    for (uint8_t i = 0; i < 16; ++i) {
        // Seeds 0 to 15 each get their own sixteen byte values; from 16 on the cast wraps and the
        // values repeat.
        key.firstBlock[i] = uint8_t(seed * 16 + i);
        // Counts down where firstBlock counts up, so an exchange of the two blocks cannot go
        // unnoticed.
        key.secondBlock[i] = uint8_t(255 - seed - i);
    }
    key.value = value;
    return key;
}

// Copies the keys out into a vector. The check is not fatal: after a failed read the caller still
// gets whatever the range holds, so callers compare sizes before indexing.
template <typename T>
std::vector<MF::Keyframe<T>> ReadAll(const InterfaceRef<BE::IComponentParam>& param) {
    MF::KeyframeRange<T> range;
    EXPECT_TRUE(param->GetKeyframes(kWindowStart, kWindowEnd, range));
    return {range.begin(), range.end()};
}

// Folds "no action was made" into -1, so a test can expect a negative result whether an edit is
// refused when the action is created or when it runs.
int32_t RunAction(const InterfaceRef<BE::IAction>& action) {
    return action ? BE::model::ExecuteAction(action) : -1;
}

// Each test gets a fresh fixture object, and with it its own folder, project and effect, so direct
// changes to the effect cannot reach another test.
class ComponentParamTest : public ::testing::Test {
protected:
    /// A clip item whose chain holds one effect: its bool bypass (0) and a float parameter (1).
    void SetUp() override {
        auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 10}});
        item = seq.Impl()->FindGroup(BE::kMediaType_Audio)->tracks[0]->items[0];
        // The single parameter passed here ends up at index 1, behind the bypass.
        effect = builder.Effect("Tembrel.Delay", 41, {builder.FloatParam(0.5f)});
        // The volume goes first, which puts the effect at index 1; Param and the checks after a
        // reopen count on that position.
        ProjectBuilder::SetChain(item->chain, {builder.Volume(40), effect});
    }
    // Takes the public route from the item to its chain and on to the effect, instead of touching
    // the implementation object, so the tests see what a client of the interfaces sees.
    InterfaceRef<BE::IComponentParam> Param(size_t index) const {
        auto chain = Query<BE::IComponentOwner>(BE::model::Ref<BE::ITrackItem>(item))->GetComponentChain();
        return chain->GetComponentAt(1)->GetParamAt(index);
    }

    // Declared before the builder because the builder's path is made from it. Members are
    // destroyed in reverse order, so the folder also outlives the builder.
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("p.sproj")};
    std::shared_ptr<BE::model::TrackItemImpl> item;
    tbs::testsupport::ComponentPtr effect;
};

TEST_F(ComponentParamTest, WholeKeysSurviveTheAddActionAndASaveAndReopen) {
    // Minus zero shows up a lost sign, NaN shows up a value that gets normalised or compared away,
    // and time -7 shows that a key may lie before zero.
    const std::vector<MF::Keyframe<float>> floats = {FullKey(-7, -0.0f, 1),
                                                     FullKey(100, std::numeric_limits<float>::quiet_NaN(), 2),
                                                     FullKey(900, 3.25f, 3)};
    const std::vector<MF::Keyframe<bool>> bools = {FullKey(5, true, 4), FullKey(50, false, 5)};
    auto floatEditor = Query<BE::IComponentParamEditor>(Param(1));
    auto boolEditor = Query<BE::IComponentParamEditor>(Param(0));
    // Added out of time order: they are kept in time order.
    for (size_t i = floats.size(); i-- > 0;)
        ASSERT_EQ(RunAction(floatEditor->CreateAddKeyframeAction(floats[i])), 0);
    for (const auto& key : bools) ASSERT_EQ(RunAction(boolEditor->CreateAddKeyframeAction(key)), 0);
    // Setting the current value leaves the keys alone: expectWhole still finds all three, reads
    // -2.5 as the current value and does not see a constant parameter.
    ASSERT_EQ(floatEditor->SetValue(MF::ParamValue<float>(-2.5f), true), 0);

    // Compared field by field through their hashes: NaN values compare unequal by design.
    auto expectWhole = [&](const InterfaceRef<BE::IComponentParam>& f,
                           const InterfaceRef<BE::IComponentParam>& b) {
        const auto readFloats = ReadAll<float>(f);
        // Guards the indexing below. A fatal failure here leaves only the lambda, so the test
        // itself carries on to the save.
        ASSERT_EQ(readFloats.size(), floats.size());
        for (size_t i = 0; i < floats.size(); ++i)
            EXPECT_EQ(readFloats[i].HashKeyFrame(), floats[i].HashKeyFrame()) << i;
        // Minus zero equals plus zero in a comparison, so the sign bit is tested by itself. Index
        // 0 is the key at -7, although it was added last.
        EXPECT_TRUE(std::signbit(readFloats[0].value));
        // No NaN among these, so plain equality of whole keys will do.
        EXPECT_EQ(ReadAll<bool>(b), bools);
        EXPECT_FALSE(f->IsConstant());
        MF::Keyframe<float> current;
        ASSERT_TRUE(f->GetCurrentValue(current));
        EXPECT_EQ(current.value, -2.5f);
    };
    expectWhole(Param(1), Param(0));

    const auto path = temp.WidePath("p.sproj");
    ASSERT_EQ(builder.Project()->Save(path, true, {}, 1, 0), 0);
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    auto track = opened->GetSequences().at(0)->GetAudioTrackGroup()->GetTrack(0);
    auto openedItem = Query<BE::IClipTrack>(track)->GetTrackItems().at(0);
    auto chain = Query<BE::IComponentOwner>(openedItem)->GetComponentChain();
    // The same index as in Param, so the order of the chain has to survive the file as well.
    auto component = chain->GetComponentAt(1);
    expectWhole(component->GetParamAt(1), component->GetParamAt(0));
}

// Nothing is converted between value types. A read as the wrong type throws, an edit with the
// wrong type gives a negative code, and neither changes the caller's objects or the stored keys.
TEST_F(ComponentParamTest, ReadsKeepToTheirValueTypeAndWindow) {
    effect->params[1]->floatKeys = {FullKey(-10, 1.0f, 0), FullKey(0, 2.0f, 0), FullKey(10, 3.0f, 0)};
    MF::KeyframeRange<float> inside;
    // Of the keys at -10, 0 and 10 this window leaves out just the first.
    ASSERT_TRUE(Param(1)->GetKeyframes(TickTime(0), TickTime(10), inside));
    EXPECT_EQ(inside.size(), 2u) << "both ends are in the window";

    MF::KeyframeRange<bool> wrongRange;
    MF::Keyframe<bool> wrongKey;
    // Set beforehand so that a read which clears the key before it throws would be noticed.
    wrongKey.value = true;
    EXPECT_THROW(Param(1)->GetKeyframes(kWindowStart, kWindowEnd, wrongRange), std::logic_error);
    EXPECT_THROW(Param(1)->GetStaticValue(wrongKey), std::logic_error);
    EXPECT_TRUE(wrongRange.empty());
    EXPECT_TRUE(wrongKey.value) << "untouched";
    auto editor = Query<BE::IComponentParamEditor>(Param(1));
    EXPECT_LT(RunAction(editor->CreateAddKeyframeAction(FullKey(4, true, 0))), 0);
    EXPECT_LT(editor->SetValue(MF::ParamValue<bool>(true), true), 0);
    EXPECT_EQ(effect->params[1]->floatKeys.size(), 3u);

    // The static read fills the value and keeps the caller's other fields.
    MF::Keyframe<float> key = FullKey(77, 0.0f, 9);
    ASSERT_TRUE(Param(1)->GetStaticValue(key));
    // 0.5 is the value SetUp gave the parameter; the keys, with values from 1.0 to 3.0, play no
    // part in a static read.
    EXPECT_EQ(key.value, 0.5f);
    EXPECT_EQ(key.time, TickTime(77));
    EXPECT_EQ(key.secondField, 0xC0DE0009u);
}

TEST_F(ComponentParamTest, ChainListsFindsAndInsertsComponents) {
    auto chainImpl = item->chain;
    auto chain = BE::model::Ref<BE::IComponentChain>(chainImpl);
    std::vector<InterfaceRef<BE::IComponent>> listed;
    chain->GetComponents(listed);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]->GetComponentID(), 41u);
    EXPECT_EQ(chain->GetComponentIndex(listed[1]), 1u);
    // 0xFFFFFFFF is the answer for "not found", both for a component outside the chain and for an
    // empty reference. Callers must test for it before they use the index.
    EXPECT_EQ(chain->GetComponentIndex(BE::model::Ref<BE::IComponent>(builder.Effect("Other", 9))),
              0xFFFFFFFFu);
    EXPECT_EQ(chain->GetComponentIndex({}), 0xFFFFFFFFu);
    EXPECT_EQ(chain->GetComponentByID(41)->GetMatchName().ToString(), "Tembrel.Delay");
    EXPECT_FALSE(chain->GetComponentByID(99));

    auto editor = Query<BE::IComponentChainEditor>(chain);
    auto inserted = BE::model::Ref<BE::IComponent>(builder.Effect("Inserted", 50));
    // Inserting at 1 makes the order volume, inserted, effect. The effect moves from 1 to 2 but
    // stays the same object, so the reference listed earlier still compares equal.
    ASSERT_EQ(RunAction(editor->CreateInsertComponentAction(inserted, 1)), 0);
    EXPECT_EQ(chain->GetComponentIndex(inserted), 1u);
    EXPECT_EQ(chain->GetComponentByID(41), listed[1]);
    EXPECT_EQ(chain->GetComponentIndex(listed[1]), 2u);
    EXPECT_LT(RunAction(editor->CreateInsertComponentAction(inserted, 0)), 0) << "already in the chain";
    auto last = BE::model::Ref<BE::IComponent>(builder.Effect("Last", 51));
    // An index past the end appends: with three components in the chain, 99 turns into 3. That
    // also confirms that the refused insert above left no second entry.
    ASSERT_EQ(RunAction(editor->CreateInsertComponentAction(last, 99)), 0);
    EXPECT_EQ(chain->GetComponentIndex(last), 3u);
}

TEST_F(ComponentParamTest, BypassActionConfigurationAndIdTest) {
    auto component = BE::model::Ref<BE::IComponent>(effect);
    EXPECT_FALSE(component->IsBypassed());
    ASSERT_EQ(RunAction(component->CreateBypassAction(true)), 0);
    EXPECT_TRUE(component->IsBypassed());
    // Running the action also marks the project as changed.
    EXPECT_TRUE(builder.Impl()->IsDirty());
    ASSERT_EQ(RunAction(component->CreateBypassAction(false)), 0);
    EXPECT_FALSE(component->IsBypassed());

    EXPECT_FALSE(Query<BE::IAudioComponentConfig>(component))
        << "only configuration-capable components answer";
    // Whether the interface is offered follows the flag at the time of the query: the same
    // component reference that gave an empty result above answers now.
    effect->hasAudioConfig = true;
    effect->configFlags = 2;
    ASSERT_TRUE(Query<BE::IAudioComponentConfig>(component));
    EXPECT_FALSE(Query<BE::IAudioComponentConfig>(component)->IsAudioConfiguration()) << "bit 0 only";
    // 2 is binary 10, with bit 0 clear, and 3 is binary 11, with it set; the other bit has no
    // influence on the answer.
    effect->configFlags = 3;
    EXPECT_TRUE(Query<BE::IAudioComponentConfig>(component)->IsAudioConfiguration());

    const qelcore::utility::ImmutableString adjustments("ZNW.AdjustmentsModeID");
    EXPECT_FALSE(component->HasID(adjustments));
    effect->ids.push_back(adjustments);
    EXPECT_TRUE(component->HasID(adjustments));
    EXPECT_FALSE(component->HasID(qelcore::utility::ImmutableString("ZNW.Other")));
}

}  // namespace

namespace {

// Translation reads each parameter as the type its component's layout gives it: an open
// refuses a file that holds the other type, naming the component, and keeps nothing of it.
TEST(ComponentParamLayout, AnOpenRefusesParameterTypesThatDoNotFitTheLayout) {
    using Edit = std::function<void(ProjectBuilder&, tbs::testsupport::SequenceBuilder&)>;
    // The trailing auto& matters: without it the lambda would return a copy of the list, and the
    // edits below would never reach the project.
    const auto trackChain = [](auto& s) -> auto& { return s.AudioTrackImpl(0)->chain->components; };
    struct Case {
        const char* name;
        Edit edit;
        const char* error;  // empty: the file opens
    };
    // Each refused case swaps one parameter for the other type and looks for a piece of the
    // message. Some take the front with the component's name, others the end with the parameter
    // index, because what follows "(node " is not known in advance. The cases that open show that
    // a component without a layout, and parameters beyond a layout's end, may hold either type.
    const Case cases[] = {
        {"fits", [](auto&, auto&) {}, ""},
        {"own component: no layout", [&](auto& b, auto& s) { trackChain(s)[0]->params = {b.FloatParam(2.0f)}; }, ""},
        {"fader: a further parameter is free", [&](auto& b, auto& s) { trackChain(s)[1]->params.push_back(b.BoolParam(true)); }, ""},
        {"effect's bypass a float", [](auto& b, auto& s) { s.Item(0, 0)->chain->components[1]->params[0] = b.FloatParam(1.0f); },
         "component \"Tembrel.Delay\" (node "},
        {"effect's parameter a bool", [](auto& b, auto& s) { s.Item(0, 0)->chain->components[1]->params[1] = b.BoolParam(true); },
         "): parameter 1 is a bool where its layout has a float"},
        {"volume's level a bool", [](auto& b, auto& s) { s.Item(0, 0)->chain->components[0]->params[1] = b.BoolParam(true); },
         "component \"Internal Volume Stereo\" (node "},
        {"fader's level a bool", [&](auto& b, auto& s) { trackChain(s)[1]->params[0] = b.BoolParam(true); },
         "): parameter 0 is a bool where its layout has a float"},
        {"send's switch a float", [&](auto& b, auto& s) { trackChain(s)[2]->params[1] = b.FloatParam(1.0f); },
         "): parameter 1 is a float where its layout has a bool"},
        {"item panner's pan a bool", [](auto& b, auto& s) { s.Item(0, 0)->panner->params[0] = b.BoolParam(true); },
         "panner \"StereoToStereoPanProcessor\": parameter 0 is a bool where its layout has a float"},
    };
    // Every case builds its own folder and project, so edits do not add up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tbs::testsupport::TempDir temp;
        const auto path = temp.WidePath("p.sproj");
        ProjectBuilder b(path);
        auto own = b.Component("Track Config", 1, {});
        own->hasAudioConfig = true;
        // The edits above index into these chains: on the track, own is 0, the fader 1 and the
        // send 2; on the item, the volume is 0 and the effect 1.
        auto s = b.Sequence(u"S")
                     .AudioTrack(u"A1", {{u"A", 0, 10}})
                     .AudioTrack(u"A2", {})
                     .Chain(0, 0, {b.Volume(40), b.Effect("Tembrel.Delay", 41, {b.FloatParam(0.5f)})})
                     .TrackChain(0, {own, b.Fader(b.FloatParam(1.0f), b.BoolParam(true)),
                                     b.Send(2, b.FloatParam(1.0f), b.BoolParam(true))});
        // Applied to the objects in memory after building. The save must still succeed, so that it
        // is the open that meets the misfit.
        c.edit(b, s);
        ASSERT_EQ(b.Project()->Save(path, true, {}, 1, 0), 0);
        std::shared_ptr<BE::model::ProjectImpl> opened;
        std::string error;
        const int32_t code = BE::model::LoadProjectFile(path, opened, &error);
        // An empty text marks a case that must open; the checks for a refusal are then skipped.
        if (*c.error == 0) {
            EXPECT_EQ(code, 0) << error;
            continue;
        }
        EXPECT_EQ(code, qelcore::codes::kGeneralFailure);
        // A refused open hands back no project, not even a partly filled one.
        EXPECT_FALSE(opened);
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST_F(ComponentParamTest, ChainStateSurvivesASaveAndReopen) {
    // The chain's own property holds the component's ID, 41 from SetUp, and not its index.
    item->chain->Properties().Write(BE::IProperties::Key("VX.ComponentChain.ActiveComponentID"),
                                    BE::SerializeableValue<uint32_t>(41), 1);
    effect->ids.push_back(qelcore::utility::ImmutableString("ZNW.AdjustmentsModeID"));
    effect->hasAudioConfig = true;
    effect->configFlags = 1;
    effect->filter->intrinsic = BE::model::AudioFilterImpl::kIntrinsicChannelVolume;
    effect->filter->disabledChannels = {1, 3};
    // The remapping hangs on the clip and the flag below on the master clip's content, yet after
    // the reopen both are reached from the one clip interface.
    item->childClip->clip->timeRemapping = qelcore::classref::MakeObject<BE::model::TimeRemappingImpl>();
    item->childClip->clip->timeRemapping->plain = false;
    item->childClip->masterClip->content->flag = true;

    const auto path = temp.WidePath("p.sproj");
    ASSERT_EQ(builder.Project()->Save(path, true, {}, 1, 0), 0);
    InterfaceRef<BE::IProject> opened;
    ASSERT_EQ(BE::GetBackend()->OpenProject(path, {}, opened), 0);
    auto openedItem = Query<BE::IClipTrack>(opened->GetSequences().at(0)->GetAudioTrackGroup()->GetTrack(0))
                          ->GetTrackItems()
                          .at(0);
    auto chain = Query<BE::IComponentOwner>(openedItem)->GetComponentChain();
    // Starts at 0, so the 41 expected below can only come from the read.
    BE::SerializeableValue<uint32_t> active(0);
    ASSERT_TRUE(Query<BE::IProperties>(chain)->Read(
        BE::IProperties::Key("VX.ComponentChain.ActiveComponentID"), active));
    EXPECT_EQ(active.GetValue(), 41u);
    auto component = chain->GetComponentByID(41);
    ASSERT_TRUE(component);
    EXPECT_TRUE(component->HasID(qelcore::utility::ImmutableString("ZNW.AdjustmentsModeID")));
    ASSERT_TRUE(Query<BE::IAudioComponentConfig>(component));
    EXPECT_TRUE(Query<BE::IAudioComponentConfig>(component)->IsAudioConfiguration());
    auto filter = Query<BE::IAudioFilterComponent>(component)->GetAudioFilter();
    ASSERT_TRUE(filter);
    EXPECT_TRUE(BE::AudioFilterUtilities::IsIntrinsicChannelVolumeFilter(filter));
    // Channels 1 and 3 were disabled before the save; 0 was not listed and has to stay enabled.
    EXPECT_TRUE(filter->IsChannelEnabled(0));
    EXPECT_FALSE(filter->IsChannelEnabled(1));
    EXPECT_FALSE(filter->IsChannelEnabled(3));
    auto clip = Query<BE::IClipTrackItem>(openedItem)->GetChildClip()->GetClip();
    ASSERT_TRUE(clip->GetTimeRemapping());
    EXPECT_FALSE(clip->GetTimeRemapping()->IsPlain());
    EXPECT_TRUE(clip->GetContent()->GetContentFlag());
    // The rate is expressed as the length of one frame: the ticks of a second divided by 48000,
    // not a count of frames per second.
    EXPECT_EQ(clip->GetFrameRate(), TickTime(TickTime::kTicksPerSecond / 48000));
}

}  // namespace
