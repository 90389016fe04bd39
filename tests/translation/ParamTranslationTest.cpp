/*
 * Checks how parameter values and keyframes move between project components and session lanes, in
 * both directions. The fixture supplies a project builder plus a read and a write context whose
 * mappings are inverse for key values. Tests build a component, run one translation call and
 * inspect the in-memory target, so a wrong value, key or result code shows up directly. Static
 * values and lane keys are checked apart because they follow different rules: float keys are
 * mapped, static levels are not. A result of 0 also covers input with nothing to carry over, while
 * null arguments give 1.
 */
#include <gtest/gtest.h>

#include <tbs/project/ParamTranslation.h>

#include <optional>
#include <set>

#include "be/model/Change.h"
#include "qelcore/PropList.h"
#include "qelcore/Serialization.h"
#include "qelcore/Threads.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"
#include "support/WorkerRun.h"
#include "tbses/AdjustmentsProvider.h"
#include "tbses/ComponentAdjustmentsProvider.h"

namespace {

using BE::InterfaceRef;
using qelcore::proplist::PropList;
using tbs::testsupport::ComponentPtr;
using tbs::testsupport::KeyAt;
using tbs::testsupport::LaneOf;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::StaticOf;
using tbses::LaneKey;

// Compared as the whole content of the warning set, so any change to the reported wording, or an
// additional warning, fails the test that uses it.
const std::u16string kNoFrameRateWarning =
    u"The automation could not be carried over: the sequence has no frame rate.";

InterfaceRef<BE::IComponent> Ref(const ComponentPtr& component) { return BE::model::Ref<BE::IComponent>(component); }
/// A send as the track translation hands it over: as its audio configuration.
InterfaceRef<BE::IAudioComponentConfig> SendRef(const std::shared_ptr<BE::model::SendComponentImpl>& send) {
    return BE::model::Ref<BE::IAudioComponentConfig>(send);
}

class ParamTranslationTest : public ::testing::Test {
protected:
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("params.sproj")};
    // With this context a float key's value is halved on the way into a lane, so 0.8 becomes 0.4.
    // The write context below doubles it again, so 0.25 becomes 0.5. Expected key values in the
    // tests depend on this pair.
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> read = tbs::testsupport::MappedReadContext48k();
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> write = tbs::testsupport::MappedWriteContext48k();
};

// The fader's level lands in parameter 0 and its switch in parameter 1, and each call must leave
// the other's parameter alone. The switch has two polarities: its static value is copied as it is
// (true gives 1.0), while its keys are inverted (true gives 0.0).
TEST_F(ParamTranslationTest, FaderLevelAndSwitchReadWithTheirPolarities) {
    auto fader = builder.Fader(builder.FloatParam(0.8f), builder.BoolParam(true));
    tbses::MemoryComponent volume;
    tbses::MemoryComponent onOff;
    EXPECT_EQ(tbs::project::ReadFloatParamToLane(Ref(fader), read, &volume), 0);
    EXPECT_EQ(tbs::project::CopyBoolParamKeyframes(Ref(fader), read, &onOff), 0);
    EXPECT_EQ(StaticOf(volume, 0), 0.8f) << "the static level is not mapped";
    EXPECT_FALSE(LaneOf(volume, 0)) << "a static level adds no key";
    EXPECT_EQ(StaticOf(onOff, 1), 1.0f);
    EXPECT_FALSE(LaneOf(onOff, 1));
    EXPECT_TRUE(onOff.Parameters().count(0) == 0 && volume.Parameters().count(1) == 0);

    // The static switch value differs from its first key here, so the test can tell whether the
    // two were read from their own sources.
    auto keyed = builder.Fader(builder.FloatParam(0.8f, {KeyAt(0, 0.8f), KeyAt(100, 0.2f, 4)}),
                               builder.BoolParam(false, {KeyAt(10, true), KeyAt(20, false)}));
    tbses::MemoryComponent keyedVolume;
    tbses::MemoryComponent keyedOnOff;
    EXPECT_EQ(tbs::project::ReadFloatParamToLane(Ref(keyed), read, &keyedVolume), 0);
    EXPECT_EQ(tbs::project::CopyBoolParamKeyframes(Ref(keyed), read, &keyedOnOff), 0);
    // Each entry is value, frame and two flags. The values 0.8 and 0.2 are halved by the mapping,
    // and only the key given interpolation 4 sets the first flag.
    EXPECT_EQ(LaneOf(keyedVolume, 0), (std::vector<LaneKey>{{0.4f, 0, false, false}, {0.1f, 100, true, false}}));
    EXPECT_EQ(StaticOf(keyedOnOff, 1), 0.0f);
    EXPECT_EQ(LaneOf(keyedOnOff, 1), (std::vector<LaneKey>{{0.0f, 10, true, false}, {1.0f, 20, true, false}}));

    // A missing component or target is refused with 1, unlike a component without keys, which
    // succeeds.
    EXPECT_EQ(tbs::project::ReadFloatParamToLane(InterfaceRef<BE::IComponent>(), read, &volume), 1);
    EXPECT_EQ(tbs::project::CopyBoolParamKeyframes(Ref(fader), read, nullptr), 1);
}

// A send reverses the fader's rules: its static switch is inverted (true gives 0.0) and its keys
// are not (true gives 1.0). The parameter order is swapped too, with the switch in parameter 0 and
// the level in parameter 1. One call reads both.
TEST_F(ParamTranslationTest, SendSwitchReadsTheOtherWayRound) {
    tbses::MemorySession session;
    auto send = builder.Send(3, builder.FloatParam(0.6f, {KeyAt(5, 0.6f)}),
                             builder.BoolParam(true, {KeyAt(10, true), KeyAt(20, false)}));
    auto* sessionSend = static_cast<tbses::MemorySend*>(session.Track(1).GetSends()->NewSend());
    ASSERT_NE(sessionSend, nullptr);
    // Holds a use of the send while the test reads it through a raw pointer and a reference to its
    // parameters. The ReleaseUse at the end must stay paired with it and come after the last
    // access.
    sessionSend->AddUse();
    auto& parameters = sessionSend->parameters;
    parameters.SetFlag(true);  // as a new send has it
    // Starts as enabled so that the later check for a disabled send proves the read changed it.
    sessionSend->SetEnabled(true);
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(send), read, sessionSend), 0);
    EXPECT_EQ(StaticOf(parameters, 0), 0.0f);
    EXPECT_FALSE(sessionSend->IsEnabled()) << "a switched-on send is disabled in the session";
    EXPECT_TRUE(parameters.GetFlag()) << "the block's flag is not the switch";
    EXPECT_EQ(LaneOf(parameters, 0), (std::vector<LaneKey>{{1.0f, 10, true, false}, {0.0f, 20, true, false}}));
    // The level follows the same rule as the fader's: static 0.6 is kept, while the key at frame 5
    // is halved to 0.3.
    EXPECT_EQ(StaticOf(parameters, 1), 0.6f);
    EXPECT_EQ(LaneOf(parameters, 1), (std::vector<LaneKey>{{0.3f, 5, false, false}}));
    EXPECT_FALSE(parameters.FindLane(0)->GetCurve());
    EXPECT_TRUE(read->warnings.empty());

    // Reuses the same session send, so the second read has to overwrite the static 0.0 and the
    // disabled state left by the first.
    auto off = builder.Send(3, builder.FloatParam(1.0f), builder.BoolParam(false));
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(off), read, sessionSend), 0);
    EXPECT_EQ(StaticOf(parameters, 0), 1.0f);
    EXPECT_TRUE(sessionSend->IsEnabled());
    EXPECT_TRUE(parameters.GetFlag());

    // A session send without a parameter block takes nothing, not even its switch.
    sessionSend->SetEnabled(false);
    // Reading a switched-off send would enable the session send, as shown just above. It was
    // disabled beforehand, so finding it still disabled afterwards proves that the read stopped
    // before touching the switch.
    tbses::testing::AnswerNull(session, "IEditSend::GetParameters");
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(off), read, sessionSend), 1);
    tbses::testing::ClearNullAnswers(session);
    EXPECT_FALSE(sessionSend->IsEnabled());
    sessionSend->ReleaseUse();
}

TEST_F(ParamTranslationTest, SendSwitchKeysNeedALaneAndAFrameRate) {
    tbses::MemorySession session;
    auto send = builder.Send(3, builder.FloatParam(0.6f), builder.BoolParam(true, {KeyAt(10, true), KeyAt(20, false)}));
    auto* container = session.Track(1).GetSends();
    // Each failure gets a fresh send, so keys or static values from one case cannot satisfy the
    // checks of the other.
    auto* noLane = static_cast<tbses::MemorySend*>(container->NewSend());
    auto* noRate = static_cast<tbses::MemorySend*>(container->NewSend());

    // The session gives no lane: the keys are skipped, the rest is read.
    tbses::testing::AnswerNull(session, "GetParameterLane");
    // A missing lane still counts as success, since the static value has been stored. A missing
    // frame rate below loses keys too, but answers 1 and leaves a warning.
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(send), read, noLane), 0);
    tbses::testing::ClearNullAnswers(session);
    EXPECT_FALSE(LaneOf(noLane->parameters, 0));
    EXPECT_EQ(StaticOf(noLane->parameters, 0), 0.0f);

    // Without a frame rate no key moves (none lands on frame 0) and the loss is reported.
    read->ticksPerFrame = qelmediatypes::TickTime::kUnsetTicks;
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(send), read, noRate), 1);
    const auto keys = LaneOf(noRate->parameters, 0);
    // Both outcomes are accepted: the lane may not exist at all, or it may have been created and
    // left empty. What matters is that it holds no key.
    EXPECT_TRUE(!keys || keys->empty());
    EXPECT_EQ(read->warnings, std::set<std::u16string>{kNoFrameRateWarning});

    EXPECT_EQ(tbs::project::ReadBoolParamToLane(InterfaceRef<BE::IComponent>(), read, noRate), 1);
    EXPECT_EQ(tbs::project::ReadBoolParamToLane(SendRef(send), read, nullptr), 1);
}

TEST_F(ParamTranslationTest, ClipSwitchAndGainBecomeParameterOne) {
    builder.MediaClip(u"A", 10);
    auto sequence = builder.Sequence(u"S");
    sequence.AudioTrack(u"A1", {{u"A", 0, 2}, {u"A", 3, 5}});
    sequence.Item(0, 1)->enabled = false;
    // The two items differ only in being enabled, which must appear as 1.0 for the first and 0.0
    // for the second.
    for (size_t item : {0u, 1u}) {
        tbses::MemoryComponent state;
        EXPECT_EQ(tbs::project::CopyBoolParamAsFloat(qelcore::classref::Query<BE::IClipTrackItem>(sequence.ItemRef(0, item)),
                                                     &state),
                  0);
        EXPECT_EQ(StaticOf(state, 1), item == 0 ? 1.0f : 0.0f);
    }
    tbses::MemoryComponent state;
    EXPECT_EQ(tbs::project::CopyBoolParamAsFloat({}, &state), 1);
    // The gain uses the same parameter number as the clip switch, so this call overwrites nothing
    // only because the state is new.
    EXPECT_EQ(tbs::project::ReadParamStaticValue(0.7f, read, &state), 0);
    EXPECT_EQ(StaticOf(state, 1), 0.7f);
    EXPECT_EQ(tbs::project::ReadParamStaticValue(0.7f, read, nullptr), 1);

    // The gain goes back through the clip's set-gain action.
    const auto clip = qelcore::classref::Query<BE::IAudioClip>(sequence.Item(0, 0)->childClip->GetClip());
    EXPECT_EQ(tbs::project::WriteParamStaticValue(&state, clip), 0);
    EXPECT_EQ(clip->GetGain(), 0.7f);
    tbses::MemoryComponent none;
    EXPECT_EQ(tbs::project::WriteParamStaticValue(&none, clip), 0) << "no value, nothing to write";
    EXPECT_EQ(clip->GetGain(), 0.7f);
    // A negative gain is refused by the clip. The translation has to pass that refusal on as 1 and
    // the earlier gain of 0.7 must survive.
    state.SetParameter(1, -1.0f);
    EXPECT_EQ(tbs::project::WriteParamStaticValue(&state, clip), 1) << "the action's refusal is the answer";
    EXPECT_EQ(clip->GetGain(), 0.7f);
    EXPECT_EQ(tbs::project::WriteParamStaticValue(nullptr, clip), 1);
    EXPECT_EQ(tbs::project::WriteParamStaticValue(&state, {}), 1);
}

/// Fills the sub-list with what it is given, also when it answers a failure.
class ScriptedProvider : public tbses::IAdjustmentsProvider {
public:
    int FillAdjustmentsProperty(const InterfaceRef<BE::IComponent>& component,
                                const boost::intrusive_ptr<tbs::project::ReadTranslationContext>&, PropList& subList) override {
        // Counting the calls and keeping the component lets a test tell a provider that was
        // skipped from one that ran and delivered nothing. The sub-list is filled before the
        // result is returned, so a failing call can still leave content that the caller has to
        // ignore.
        ++calls;
        lastComponent = component.Get();
        subList = fill;
        return result;
    }
    int result = 0;
    PropList fill;
    int calls = 0;
    const BE::IComponent* lastComponent = nullptr;
};

TEST_F(ParamTranslationTest, AdjustmentsTravelAsJSONOfTheProvidersSubList) {
    auto adjustments = builder.Effect("Sound Adjustments", 4);
    // This identifier is what makes the component count as sound adjustments. The effect in the
    // first case below has the same name but lacks it, and is passed over.
    adjustments->ids = {qelcore::utility::ImmutableString::Create("ZNW.AdjustmentsModeID")};
    adjustments->displayName = u"Dialogue \u00e9";
    tbses::ComponentAdjustmentsProvider provider;
    read->adjustmentsProvider = &provider;

    tbses::MemoryAdjustments target;
    EXPECT_EQ(tbs::project::CopyAdjustmentsProperty(Ref(adjustments), read, &target), 0);
    ASSERT_NE(target.text.GetData(), nullptr);
    PropList back;
    // The text is parsed back instead of being compared as a string, so the test does not depend
    // on key order or spacing. The display name returns as UTF-8, with the accented letter as two
    // bytes.
    ASSERT_TRUE(qelcore::serialization::JSONConvert<PropList>::FromJSON(
        qelcore::serialization::JSONParse(std::u16string(target.text.GetData(), target.text.GetLength())), back));
    ASSERT_EQ(back.GetCount(), 1u);
    const PropList* sub = back.GetSubList("BasicAdjustmentsProperty");
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(*sub->GetValue<std::string>("DisplayName"), "Dialogue \xc3\xa9");
    EXPECT_EQ(*sub->GetValue<std::string>("MatchName"), "Sound Adjustments");
    EXPECT_EQ(*sub->GetValue<uint64_t>("ComponentID"), 4u);

    // Each row states what the call must answer and how often the provider may be asked. In every
    // row the target text has to stay unset: a provider result of 3 is returned unchanged even
    // though its list was filled, and an empty list with result 0 is a success that writes
    // nothing.
    struct Case {
        const char* name;
        bool adjustmentsComponent;
        bool withProvider;
        int providerResult;
        bool fills;
        int result;
        int calls;
    };
    const Case cases[] = {
        {"not a sound-adjustments component", false, true, 0, true, 0, 0},
        {"no provider", true, false, 0, true, 0, 0},
        {"provider fails", true, true, 3, true, 3, 1},
        {"provider fills nothing", true, true, 0, false, 0, 1},
    };
    for (const Case& c : cases) {
        ScriptedProvider scripted;
        scripted.result = c.providerResult;
        if (c.fills) scripted.fill.SetBool("Enabled", true);
        read->adjustmentsProvider = c.withProvider ? &scripted : nullptr;
        auto component = builder.Effect("Sound Adjustments", 5);
        if (c.adjustmentsComponent) component->ids = adjustments->ids;
        tbses::MemoryAdjustments untouched;
        EXPECT_EQ(tbs::project::CopyAdjustmentsProperty(Ref(component), read, &untouched), c.result) << c.name;
        EXPECT_EQ(untouched.text.GetData(), nullptr) << c.name;
        EXPECT_EQ(scripted.calls, c.calls) << c.name;
        if (c.calls) {
            EXPECT_EQ(scripted.lastComponent, Ref(component).Get()) << c.name;
        }
    }
    EXPECT_EQ(tbs::project::CopyAdjustmentsProperty({}, read, &target), 1);
    EXPECT_EQ(tbs::project::CopyAdjustmentsProperty(Ref(adjustments), read, nullptr), 1);
}

TEST_F(ParamTranslationTest, FloatAndBoolParametersWriteBack) {
    tbses::MemoryComponent volume;
    volume.SetParameter(0, 0.9f);
    auto fader = builder.Fader(builder.FloatParam(0.0f), builder.BoolParam(false));
    EXPECT_EQ(tbs::project::WriteFloatParamFromLane(&volume, write, Ref(fader)), 0);
    EXPECT_EQ(fader->params[0]->floatValue, 0.9f);
    EXPECT_TRUE(fader->params[0]->floatKeys.empty());

    // These keys join the static 0.9 already in the component. Lane values 0.25 and 0.5 are
    // doubled on writing, and the flag on the second key comes back as interpolation 4.
    volume.GetParameterLane(0)->AddKey(0.25f, 48, false, false);
    volume.GetParameterLane(0)->AddKey(0.5f, 96, true, false);
    EXPECT_EQ(tbs::project::WriteFloatParamFromLane(&volume, write, Ref(fader)), 0);
    const auto& keys = fader->params[0]->floatKeys;
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].value, 0.5f) << "lane values go back through the mapping";
    EXPECT_EQ(keys[0].time, KeyAt(48, 0.0f).time);
    EXPECT_EQ(keys[1].value, 1.0f);
    EXPECT_EQ(keys[1].interpolation, 4u);

    struct Case {
        std::optional<float> value;
        bool expected;
    };
    // The switch is on only above one half: 0.5 gives false and 0.51 gives true. An absent value
    // counts as off and is still written.
    for (const Case& c : {Case{0.5f, false}, Case{0.51f, true}, Case{1.0f, true}, Case{std::nullopt, false}}) {
        tbses::MemoryComponent onOff;
        if (c.value) onOff.SetParameter(1, *c.value);
        // The target starts with the opposite of the expected value, so a call that writes nothing
        // cannot pass. This is also what shows that the absent value really switches it off.
        auto target = builder.Fader(builder.FloatParam(0.0f), builder.BoolParam(!c.expected));
        onOff.GetParameterLane(1)->AddKey(1.0f, 10, true, false);
        EXPECT_EQ(tbs::project::WriteBoolParamValue(&onOff, Ref(target)), 0);
        EXPECT_EQ(target->params[1]->boolValue, c.expected) << (c.value ? *c.value : -1.0f);
        EXPECT_TRUE(target->params[1]->boolKeys.empty()) << "bool keys are not written back";
    }

    tbses::MemoryComponent onOff;
    onOff.SetParameter(1, 1.0f);
    // Parameter 1 exists here but is a float, so it refuses a bool. The next component has no
    // parameters at all, and both must end as failures.
    auto floatsOnly = builder.Component("Two floats", 1, {builder.FloatParam(0.0f), builder.FloatParam(0.0f)});
    EXPECT_EQ(tbs::project::WriteBoolParamValue(&onOff, Ref(floatsOnly)), 1) << "a refused value is no success";
    EXPECT_EQ(tbs::project::WriteBoolParamValue(&onOff, Ref(builder.Component("Bare", 1, {}))), 1);
    EXPECT_EQ(tbs::project::WriteBoolParamValue(nullptr, Ref(fader)), 1);
    EXPECT_EQ(tbs::project::WriteFloatParamFromLane(nullptr, write, Ref(fader)), 1);
    EXPECT_EQ(tbs::project::WriteFloatParamFromLane(&volume, write, InterfaceRef<BE::IComponent>()), 1);
}

TEST_F(ParamTranslationTest, LaneWrittenFromAWorkerLandsKeyByKeyOnTheMainThread) {
    tbses::MemoryComponent volume;
    volume.SetParameter(0, 0.9f);
    // Lane values of about 0.1, 0.2 and 0.3 at frames 100, 200 and 300 become 0.2, 0.4 and 0.6
    // once mapped.
    for (int i = 0; i < 3; ++i) volume.GetParameterLane(0)->AddKey(0.1f * float(i + 1), 100 * (i + 1), false, false);
    auto fader = builder.Fader(builder.FloatParam(0.0f), builder.BoolParam(true));
    const auto faderRef = Ref(fader);
    // Makes the second action fail. Key writing must carry on past it and still report the failure
    // in the end, so frame 200 is the only key missing.
    BE::testing::FailNthAction(2, -1);

    const int before = BE::testing::GetExecutedActionCount();
    // The calling thread keeps pumping while the worker runs, which gives key actions handed to
    // the main thread a chance to execute there.
    const int result = tbs::testsupport::RunOnWorkerWhilePumping(
        [&] { return tbs::project::WriteFloatParamFromLane(&volume, write, faderRef); });
    EXPECT_EQ(result, 1) << "the failing second key";
    // The count includes the failed action but not the static value, which is written although it
    // adds nothing to the three.
    EXPECT_EQ(BE::testing::GetExecutedActionCount() - before, 3) << "every key ran as an action";
    const auto& keys = fader->params[0]->floatKeys;
    ASSERT_EQ(keys.size(), 2u) << "the third key still landed";
    EXPECT_EQ(keys[0].time, KeyAt(100, 0.0f).time);
    EXPECT_FLOAT_EQ(keys[0].value, 0.2f);
    EXPECT_EQ(keys[1].time, KeyAt(300, 0.0f).time);
    EXPECT_FLOAT_EQ(keys[1].value, 0.6f);
    EXPECT_EQ(fader->params[0]->floatValue, 0.9f);
}

}  // namespace
