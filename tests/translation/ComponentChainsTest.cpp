/*
 * Checks how a component chain is read and how its parameters travel to and from a session. The
 * first tests ask a chain about bypass, channel volume, built-in components and what stands ahead
 * of a component. The next ones send float and bool parameters to a session component, as a static
 * value and as a lane of keys, and then bring session values back into a project parameter. The
 * last ones check which session position and parameter the chain's active component turns into.
 * The fixture's builder makes the project side and tbses memory objects serve as the session side,
 * so expectations are read straight from either model.
 */
#include <gtest/gtest.h>

#include <optional>

#include <boost/intrusive_ptr.hpp>

#include "be/Action.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"
#include "tbses/MemorySession.h"
#include "translation/ComponentChains.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbs::testsupport::ComponentPtr;
using tbs::testsupport::LaneOf;
using tbs::testsupport::StaticOf;
using tbs::testsupport::kUnityVolumeLevel;
using tbs::testsupport::ProjectBuilder;
using tbses::LaneKey;

// Ticks in one frame at 48000 frames per second. Keys are built and both contexts are set from
// this one value, so a key made for frame 48 is expected back at lane frame 48 with no rounding.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;

// Takes the time in frames and stores it in ticks. The code goes unchanged into interpolation. In
// the float lane test the default 0 ends up as a false flag and code 4 as a true one.
template <typename T>
MF::Keyframe<T> Key(int64_t frame, T value, uint32_t code = 0) {
    MF::Keyframe<T> key;
    key.time = TickTime(frame * kTicksPerFrame);
    key.value = value;
    key.interpolation = code;
    return key;
}

// Makes a new context per call, so warnings gathered by one translation do not show up in a
// context asked for later.
boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext() {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(
        new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    return context;
}

// Uses the same frame rate as the reading side, so a lane key at frame 10 comes back at 10 *
// kTicksPerFrame ticks.
boost::intrusive_ptr<tbs::project::WriteTranslationContext> WriteContext() {
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context(
        new tbs::project::WriteTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    return context;
}

InterfaceRef<BE::IComponent> Ref(const ComponentPtr& component) {
    return BE::model::Ref<BE::IComponent>(component);
}
InterfaceRef<BE::IComponentParam> ParamRef(const tbs::testsupport::ParamPtr& param) {
    return BE::model::Ref<BE::IComponentParam>(param);
}

// temp has to stay declared ahead of builder: members are initialised in declaration order and the
// builder's path comes from temp. Destruction runs the other way, so the builder goes before the
// directory object.
class ComponentChainsTest : public ::testing::Test {
protected:
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("chains.sproj")};
};

// A component counts as bypassed through its own flag or through a bool parameter at index 0, and
// either is enough alone. A row isolates one source, so its name tells which rule broke.
TEST_F(ComponentChainsTest, BypassByTheComponentsSwitchOrItsParameterZero) {
    struct Case {
        const char* name;
        ComponentPtr component;
        bool bypassed;
    };
    auto own = builder.Effect("Fx", 1);
    own->bypassed = true;
    auto staticOn = builder.Component("Fx", 2, {builder.BoolParam(true)});
    auto staticOff = builder.Component("Fx", 3, {builder.BoolParam(false)});
    // The static value and the first key are both false, so the true key at frame 10 alone has to
    // make the answer true.
    auto keyedOn = builder.Component("Fx", 4, {builder.BoolParam(false, {Key(0, false), Key(10, true)})});
    // Once keyed, the keys decide: the static value is not consulted.
    auto keyedOff = builder.Component("Fx", 5, {builder.BoolParam(true, {Key(0, false), Key(10, false)})});
    auto keyedOutside = builder.Component("Fx", 6, {builder.BoolParam(false, {Key(0, false)})});
    // The key is added at frame 0 and then moved to a much later tick. It holds true, so the
    // expected false shows that keys out there are not consulted.
    keyedOutside->params[0]->boolKeys.push_back(Key(0, true));
    keyedOutside->params[0]->boolKeys.back().time = TickTime(91445760000000001);  // past the window
    auto none = builder.Component("Fx", 7, {});
    // A switch of the other type switches nothing off (and is no bool to read).
    auto floatSwitch = builder.Component("Fx", 8, {builder.FloatParam(1.0f)});
    const std::vector<Case> cases = {
        {"own switch", own, true},           {"static true", staticOn, true},
        {"static false", staticOff, false},  {"a key true", keyedOn, true},
        {"all keys false", keyedOff, false}, {"true only outside the window", keyedOutside, false},
        {"no parameters", none, false},      {"a float switch", floatSwitch, false}};
    for (const auto& c : cases)
        EXPECT_EQ(tbs::project::IsComponentBypassed(Ref(c.component)), c.bypassed) << c.name;
    EXPECT_FALSE(tbs::project::IsComponentBypassed({}));
}

// Parameter 0 is the bypass switch and channel n has its level in parameter n + 1: disabling
// channel 1 is what hides the change to params[2]. Modified means more than a level away from
// unity, since a bypassed component counts too, and so does a channel with a key, even when that
// key holds unity.
TEST_F(ComponentChainsTest, ChannelVolumeIsModifiedByAnEnabledChannelAwayFromUnity) {
    struct Case {
        const char* name;
        std::function<void(const ComponentPtr&)> change;
        bool modified;
    };
    const std::vector<Case> cases = {
        {"all channels at unity", [](const ComponentPtr&) {}, false},
        {"one channel louder", [](const ComponentPtr& c) { c->params[2]->floatValue = 0.5f; }, true},
        {"that channel not enabled",
         [](const ComponentPtr& c) {
             c->params[2]->floatValue = 0.5f;
             c->filter->disabledChannels.insert(1);
         },
         false},
        {"one channel keyed at unity",
         [](const ComponentPtr& c) { c->params[1]->floatKeys = {Key(0, kUnityVolumeLevel)}; }, true},
        {"bypassed", [](const ComponentPtr& c) { c->params[0]->boolValue = true; }, true},
        {"no filter",
         [](const ComponentPtr& c) {
             // A level of 0.5 would count as modified if the filter were there; without one the
             // answer is false.
             c->params[1]->floatValue = 0.5f;
             c->filter.reset();
         },
         false},
    };
    for (const auto& c : cases) {
        // A new component per row, because the changes edit parameters and the filter in place.
        auto component = builder.ChannelVolume(9);
        c.change(component);
        EXPECT_EQ(tbs::project::IsChannelVolumeModified(Ref(component)), c.modified) << c.name;
    }
}

TEST_F(ComponentChainsTest, ChainHelpersFindBuiltInsByMatchNameAndConfigurationAhead) {
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}});
    auto volume = builder.Volume(1);
    auto channelVolume = builder.ChannelVolume(2);
    auto effect = builder.Effect("Tembrel.Delay", 3);
    // Index 0 is the effect, 1 the channel volume and 2 the volume. The checks on order below
    // depend on this layout.
    seq.Chain(0, 0, {effect, channelVolume, volume});
    const auto item = seq.ItemRef(0, 0);
    InterfaceRef<BE::IComponentChain> chain;
    ASSERT_TRUE(tbs::project::GetComponentChain(item, chain));
    std::vector<InterfaceRef<BE::IComponent>> listed;
    ASSERT_TRUE(tbs::project::GetChainComponents(item, listed));
    EXPECT_EQ(listed.size(), 3u);

    InterfaceRef<BE::IComponent> found;
    ASSERT_TRUE(tbs::project::FindVolumeComponent(item, found));
    EXPECT_EQ(found, Ref(volume));
    ASSERT_TRUE(tbs::project::FindChannelVolumeComponent(item, found));
    EXPECT_EQ(found, Ref(channelVolume));
    EXPECT_EQ(tbs::project::CountBuiltInVolumeComponents(item), 2u);
    EXPECT_TRUE(tbs::project::IsVolumeComponent(Ref(volume)));
    EXPECT_FALSE(tbs::project::IsVolumeComponent(Ref(channelVolume)));
    EXPECT_TRUE(tbs::project::IsChannelVolumeComponent(Ref(channelVolume)));
    EXPECT_FALSE(tbs::project::IsChannelVolumeComponent({}));
    // Match names are exact: a look-alike is an effect.
    EXPECT_FALSE(tbs::project::IsVolumeComponent(Ref(builder.Effect("internal volume stereo", 8))));

    // The effect and the channel volume stand ahead of the volume. The last argument decides
    // whether a channel volume counts: with true the one at index 1 gives true, with false nothing
    // ahead qualifies.
    EXPECT_TRUE(tbs::project::IsPrecededByVolumeComponent(Ref(volume), chain, true));
    EXPECT_FALSE(tbs::project::IsPrecededByVolumeComponent(Ref(volume), chain, false));
    EXPECT_FALSE(tbs::project::IsPrecededByVolumeComponent(Ref(effect), chain, true)) << "first in the chain";
    EXPECT_TRUE(tbs::project::NoConfigComponentBefore(Ref(volume), chain));
    // These two fields turn the effect at index 0 into an audio configuration component. The chain
    // shares the object, so the answer for the volume at index 2 flips without building the chain
    // again.
    effect->hasAudioConfig = true;
    effect->configFlags = 1;
    EXPECT_TRUE(tbs::project::IsAudioConfigComponent(Ref(effect)));
    EXPECT_FALSE(tbs::project::NoConfigComponentBefore(Ref(volume), chain));
    EXPECT_TRUE(tbs::project::NoConfigComponentBefore(Ref(effect), chain)) << "nothing before index 0";
    EXPECT_TRUE(tbs::project::NoConfigComponentBefore(Ref(builder.Effect("Elsewhere", 4)), chain))
        << "not in the chain";

    EXPECT_FALSE(tbs::project::HasTimeVaryingComponentParams(item));
    // A single key is enough for a parameter to count as time varying; there need not be a second
    // one with another value.
    volume->params[1]->floatKeys = {Key(0, 0.5f)};
    EXPECT_TRUE(tbs::project::HasTimeVaryingComponentParams(item));

    // Replaces the chain with the same volume listed twice. The count is 1, so it is not the
    // number of matching entries in the list.
    seq.Chain(0, 0, {volume, volume});
    EXPECT_EQ(tbs::project::CountBuiltInVolumeComponents(item), 1u);
    EXPECT_EQ(tbs::project::CountBuiltInVolumeComponents(InterfaceRef<BE::ITrackItem>()), 0u);
    EXPECT_FALSE(tbs::project::GetComponentChain(InterfaceRef<BE::ITrackItem>(), chain));
    EXPECT_FALSE(tbs::project::FindVolumeComponent(InterfaceRef<BE::ITrackItem>(), found));
}

// The second argument is the session parameter index. The two trailing converters serve the static
// value and the keys separately, and an empty one passes the value through, as 0.25 shows. A
// result of 0 means translated, 1 means that something could not be.
TEST_F(ComponentChainsTest, FloatParameterToSessionStaticAndKeyed) {
    tbses::MemoryComponent session;
    // Taken once the session component exists, so the comparison at the end shows lanes that were
    // acquired and not given back.
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    auto context = ReadContext();
    auto constant = builder.FloatParam(0.25f);
    EXPECT_EQ(tbs::project::TranslateFloatParamToLane(ParamRef(constant), 3, context, &session, {}, {}), 0);
    EXPECT_EQ(StaticOf(session, 3), 0.25f);
    EXPECT_FALSE(LaneOf(session, 3)) << "a constant parameter gets no lane";

    // The static value 0.5 matches neither key, so the 5.0 expected below is 0.5 * 10 and not the
    // first key, which would give 1.0. The keys go through the other converter: 0.1 + 1 at frame 0
    // and 0.2 + 1 at frame 48, where code 4 becomes the lane key's true flag.
    auto keyed = builder.FloatParam(0.5f, {Key(0, 0.1f), Key(48, 0.2f, 4)});
    EXPECT_EQ(
        tbs::project::TranslateFloatParamToLane(
            ParamRef(keyed), 1, context, &session, [](const MF::Keyframe<float>& k) { return k.value * 10; },
            [](const MF::Keyframe<float>& k) { return k.value + 1; }),
        0);
    EXPECT_EQ(StaticOf(session, 1), 5.0f) << "through the static converter";
    EXPECT_EQ(LaneOf(session, 1), (std::vector<LaneKey>{{1.1f, 0, false}, {1.2f, 48, true}}))
        << "through the key converter";

    // The lane copy's answer comes back: no frame rate moves no key.
    auto unset = ReadContext();
    unset->ticksPerFrame = TickTime::kUnsetTicks;
    EXPECT_EQ(tbs::project::TranslateFloatParamToLane(ParamRef(keyed), 2, unset, &session, {}, {}), 1);
    // The failure shows up twice: as the result 1 and as one warning in the context.
    EXPECT_EQ(unset->warnings.size(), 1u);

    EXPECT_EQ(tbs::project::TranslateFloatParamToLane({}, 4, context, &session, {}, {}), 1);
    EXPECT_EQ(tbs::project::TranslateFloatParamToLane(ParamRef(keyed), 4, context, nullptr, {}, {}), 1);
    // The call without a parameter aimed at index 4, so the empty static value shows that the
    // refusal wrote nothing there.
    EXPECT_FALSE(StaticOf(session, 4));
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline) << "every lane taken is released";
}

// Session parameters are floats, so without a converter true becomes 1.0 and false 0.0.
TEST_F(ComponentChainsTest, BoolParameterToSessionStaticAndKeyed) {
    tbses::MemoryComponent session;
    auto context = ReadContext();
    EXPECT_EQ(tbs::project::TranslateBoolParamToLane(ParamRef(builder.BoolParam(true)), 0, context, &session,
                                                     {}, {}),
              0);
    EXPECT_EQ(StaticOf(session, 0), 1.0f);
    EXPECT_FALSE(LaneOf(session, 0));
    EXPECT_EQ(tbs::project::TranslateBoolParamToLane(ParamRef(builder.BoolParam(false)), 1, context, &session,
                                                     {}, {}),
              0);
    EXPECT_EQ(StaticOf(session, 1), 0.0f);

    // The static converter turns true into -1 but leaves the keys alone: with an empty key
    // converter they arrive as 1 and 0. Both lane keys carry the true flag although their codes
    // are 5 and 0, so for a bool the flag does not follow the code as it does in the float test.
    auto keyed = builder.BoolParam(true, {Key(0, true, 5), Key(96, false)});
    EXPECT_EQ(tbs::project::TranslateBoolParamToLane(
                  ParamRef(keyed), 2, context, &session,
                  [](const MF::Keyframe<bool>& k) { return k.value ? -1.0f : 2.0f; }, {}),
              0);
    EXPECT_EQ(StaticOf(session, 2), -1.0f);
    EXPECT_EQ(LaneOf(session, 2), (std::vector<LaneKey>{{1, 0, true}, {0, 96, true}}));
    EXPECT_EQ(tbs::project::TranslateBoolParamToLane({}, 3, context, &session, {}, {}), 1);
}

// Adds a target parameter and a session component for the direction from session to project. The
// target starts at 9.0, a value no test puts into the session, so a target still at 9.0 was not
// written. Its initialiser uses builder, which is ready because the base fixture is constructed
// first.
class WriteParamKeyframesTest : public ComponentChainsTest {
protected:
    // Serves the static value. Lane keys do not pass through it, which is why the key tests expect
    // values that are not halved.
    static MF::ParamValue<float> Halved(float value) { return MF::ParamValue<float>(value / 2); }
    std::vector<float> Values() const {
        std::vector<float> values;
        for (const auto& k : target->floatKeys) values.push_back(k.value);
        return values;
    }
    tbs::testsupport::ParamPtr target = builder.FloatParam(9.0f);
    tbses::MemoryComponent session;
};

TEST_F(WriteParamKeyframesTest, StaticValueOnly) {
    // 0.8 in the session arrives as 0.4. Setting the static value leaves an entry in
    // setValueFlags, so one entry means one set and an empty list means none.
    session.SetParameter(2, 0.8f);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(&session, 2, WriteContext(), ParamRef(target), Halved, {}),
              0);
    EXPECT_EQ(target->floatValue, 0.4f);
    EXPECT_EQ(target->setValueFlags, std::vector<bool>{true});
    EXPECT_TRUE(target->floatKeys.empty());

    // Index 5 holds neither a value nor a lane. That is no error: the answer is 0 and the
    // parameter stays as it was.
    auto untouched = builder.FloatParam(9.0f);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(&session, 5, WriteContext(), ParamRef(untouched), Halved, {}),
              0);
    EXPECT_EQ(untouched->floatValue, 9.0f) << "no static value in the session: nothing set";
    EXPECT_TRUE(untouched->setValueFlags.empty());
}

TEST_F(WriteParamKeyframesTest, LaneKeysThroughTheKeyFactory) {
    // Taken before the lane is acquired. The inner scope gives the lane back before the write, so
    // the final comparison covers what the writer itself took.
    const int64_t baseline = tbses::testing::GetLiveUseCount();
    {
        tbsdk::InterfacePtr<tbses::IEditLane> lane(session.GetParameterLane(1));
        lane->AddKey(1.0f, 0, false, false);
        lane->AddKey(3.0f, 10, true, false);
    }
    // The factory supplies value and secondField and leaves time and interpolation to the writer:
    // frame 10 becomes 10 * kTicksPerFrame and the true flag becomes code 4. Doubling 1.0 and 3.0
    // gives the expected 2.0 and 6.0.
    auto factory = [](float v) {
        MF::Keyframe<float> key;
        key.value = v * 2;
        key.secondField = 7;
        return key;
    };
    EXPECT_EQ(
        tbs::project::WriteParamKeyframes(&session, 1, WriteContext(), ParamRef(target), Halved, factory), 0);
    EXPECT_EQ(Values(), (std::vector<float>{2.0f, 6.0f}));
    ASSERT_EQ(target->floatKeys.size(), 2u);
    EXPECT_EQ(target->floatKeys[1].time, TickTime(10 * kTicksPerFrame));
    EXPECT_EQ(target->floatKeys[1].interpolation, 4u);
    EXPECT_EQ(target->floatKeys[1].secondField, 7u) << "the factory's fields are kept";
    EXPECT_EQ(tbses::testing::GetLiveUseCount(), baseline);
}

TEST_F(WriteParamKeyframesTest, AFailedKeyIsTheAnswer) {
    {
        tbsdk::InterfacePtr<tbses::IEditLane> lane(session.GetParameterLane(0));
        // Three keys whose values equal their frames, so the values left over tell which key was
        // lost.
        for (int i = 0; i < 3; ++i) lane->AddKey(float(i), i, false, false);
    }
    // The second action from here fails. The session has no static value at index 0, so the
    // actions go to keys from the start and the key with value 1 is the one missing. The writer
    // carries on with the third key and still answers 1.
    BE::testing::FailNthAction(2, -1);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(&session, 0, WriteContext(), ParamRef(target), Halved, {}),
              1);
    EXPECT_EQ(Values(), (std::vector<float>{0.0f, 2.0f})) << "the other keys are still written";
}

TEST_F(WriteParamKeyframesTest, Refusals) {
    // With a value present at index 0, a call that went through would have set 0.5 on the target.
    // The refusals are, in order, a parameter of another type, no session, no static converter and
    // no parameter.
    session.SetParameter(0, 1.0f);
    auto boolTarget = builder.BoolParam(false);
    EXPECT_EQ(
        tbs::project::WriteParamKeyframes(&session, 0, WriteContext(), ParamRef(boolTarget), Halved, {}), 1);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(nullptr, 0, WriteContext(), ParamRef(target), Halved, {}), 1);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(&session, 0, WriteContext(), ParamRef(target), {}, {}), 1);
    EXPECT_EQ(tbs::project::WriteParamKeyframes(&session, 0, WriteContext(), {}, Halved, {}), 1);
    EXPECT_EQ(target->floatValue, 9.0f);
    EXPECT_TRUE(boolTarget->setValueFlags.empty());
}

}  // namespace

namespace {

// The pair a session reports for its active automation. Positions 0 to 15 are places in the rack,
// and the negative ones in the tables below stand for targets outside it. The defaulted equality
// lets EXPECT_EQ compare optionals of this type.
struct Selection {
    int32_t position;
    int32_t parameter;
    bool operator==(const Selection&) const = default;
};

// An activeId of 0 or an empty paramIndex means that the property is not written at all, which
// differs from writing parameter 0. An empty expected value means that the session ends up with no
// active automation.
struct ActiveCase {
    const char* name;
    uint32_t activeId;
    std::optional<uint32_t> paramIndex;
    std::optional<Selection> expected;
    bool channelVolumeModified = false;
};

class ReadActiveComponentTest : public ComponentChainsTest {
protected:
    void SetActive(const std::shared_ptr<BE::model::ComponentChainImpl>& chain, uint32_t id,
                   std::optional<uint32_t> param) {
        // Rows share one chain, so what the previous row wrote has to go first; otherwise a row
        // without a parameter index would read the last one.
        chain->Properties().Clear();
        if (id != 0)
            chain->Properties().Write(BE::IProperties::Key("VX.ComponentChain.ActiveComponentID"),
                                      BE::SerializeableValue<uint32_t>(id), 1);
        if (param)
            chain->Properties().Write(BE::IProperties::Key("VX.ComponentChain.ActiveComponentParamIndex"),
                                      BE::SerializeableValue<uint32_t>(*param), 1);
    }
    // A template because clips and tracks are different session types with the same query. A false
    // answer becomes an empty optional, so no selection cannot be mistaken for position 0,
    // parameter 0.
    template <typename Session>
    static std::optional<Selection> Selected(const Session& session) {
        Selection s{};
        return session.GetActiveAutomation(s.position, s.parameter) ? std::optional<Selection>(s)
                                                                    : std::nullopt;
    }
    ComponentPtr Configuration(uint32_t id) {
        auto component =
            builder.Component("Tembrel.Channels", id, {builder.FloatParam(1.0f), builder.FloatParam(1.0f)});
        // These two fields, not the match name, make it an audio configuration component.
        component->hasAudioConfig = true;
        component->configFlags = 1;
        return component;
    }
};

TEST_F(ReadActiveComponentTest, ClipChainSelectsRackPositionsAndSpecialTargets) {
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {{u"A", 0, 4}});
    auto channelVolume = builder.ChannelVolume(11);
    auto panner = builder.Component("Tembrel.StereoPanner", 99, {builder.FloatParam(0.5f)});
    // Chain indices are volume 0, channel volume 1, Fx.A 2 and Fx.B 3. Both built-ins are normally
    // left out of the count, so Fx.A is rack position 0; a modified channel volume is counted and
    // moves Fx.A to 1. The parameter drops by one for the bypass switch: 2 becomes 1, and 0
    // selects nothing. The panner is not in the chain and is recognised by the reference passed
    // in.
    seq.Chain(0, 0,
              {builder.Volume(10), channelVolume,
               builder.Effect("Fx.A", 12, {builder.FloatParam(0), builder.FloatParam(0)}),
               builder.Effect("Fx.B", 13, {builder.FloatParam(0)})});
    const std::vector<ActiveCase> cases = {
        {"effect behind both built-ins", 12, 2, Selection{0, 1}},
        {"a modified channel volume keeps its place", 12, 2, Selection{1, 1}, true},
        {"the second effect", 13, 1, Selection{1, 0}},
        {"the bypass parameter", 12, 0, std::nullopt},
        {"no parameter index", 12, std::nullopt, std::nullopt},
        {"the volume", 10, 1, Selection{-16, 0}},
        {"the channel volume", 11, 3, Selection{-16, 0}},
        {"the panner, whatever the parameter", 99, 7, Selection{-15, 0}},
        {"no active component", 0, 1, std::nullopt},
        {"an unknown component", 77, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every pass, since the component is shared: the modified row is followed by rows
        // that expect unity again.
        channelVolume->params[1]->floatValue = c.channelVolumeModified ? 0.5f : kUnityVolumeLevel;
        SetActive(seq.Item(0, 0)->chain, c.activeId, c.paramIndex);
        // A new clip per row, so a selection made earlier cannot be taken for this row's.
        tbses::MemoryClip clip;
        EXPECT_EQ(tbs::project::ReadActiveComponent(Ref(panner), seq.ItemRef(0, 0), &clip, ReadContext()), 0);
        EXPECT_EQ(Selected(clip), c.expected);
    }

    // Missing inputs select nothing and still answer 0.
    SetActive(seq.Item(0, 0)->chain, 12, 1);
    // The active pair set above would select rack position 0, parameter 0, if both the item and
    // the clip were there.
    EXPECT_EQ(tbs::project::ReadActiveComponent({}, seq.ItemRef(0, 0), nullptr, ReadContext()), 0);
    tbses::MemoryClip clip;
    EXPECT_EQ(tbs::project::ReadActiveComponent({}, InterfaceRef<BE::ITrackItem>(), &clip, ReadContext()), 0);
    EXPECT_FALSE(Selected(clip));
}

TEST_F(ReadActiveComponentTest, TrackChainBehindAnAudioConfigurationComponent) {
    auto seq = builder.Sequence(u"S").AudioTrack(u"A1", {});
    std::vector<ComponentPtr> chain = {Configuration(20), builder.Effect("Fx.A", 21, {builder.FloatParam(0)}),
                                       builder.Effect("Fx.B", 22, {builder.FloatParam(0)}),
                                       builder.Effect("Fx.C", 23, {builder.FloatParam(0)})};
    // Ids 30 to 45 take indices 4 to 19. Behind the configuration a rack position is the index
    // minus 2: id 23 at index 3 gives 1, id 43 at index 17 gives 15, and id 44 gives 16, one past
    // the last position. Id 21 at index 1 gives -1 and selects nothing.
    for (uint32_t i = 0; i < 16; ++i)
        chain.push_back(builder.Effect("Fx.More", 30 + i, {builder.FloatParam(0)}));
    seq.TrackChain(0, chain);
    auto trackImpl = seq.Impl()->FindGroup(BE::kMediaType_Audio)->tracks[0];
    const auto track = BE::model::Ref<BE::ITrack>(trackImpl);
    // Parameters 0 and 1 of the configuration have targets of their own, at positions -16 and -14,
    // and keep their index; they are not shifted by one as an effect's are.
    const std::vector<ActiveCase> cases = {
        {"configuration, parameter 0", 20, 0, Selection{-16, 0}},
        {"configuration, parameter 1", 20, 1, Selection{-14, 1}},
        {"configuration, another parameter", 20, 2, std::nullopt},
        {"right behind the configuration: below zero", 21, 1, std::nullopt},
        {"two behind it", 23, 1, Selection{1, 0}},
        {"the last rack position", 43, 1, Selection{15, 0}},
        {"past the rack", 44, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetActive(trackImpl->chain, c.activeId, c.paramIndex);
        tbses::MemoryTrack session;
        EXPECT_EQ(tbs::project::ReadActiveComponent({}, track, &session, ReadContext()), 0);
        EXPECT_EQ(Selected(session), c.expected);
    }
}

}  // namespace
