/*
 * Covers volume translation in two layers: the number conversions by themselves, and whole volume
 * components read into a session component or written back. The conversion tests need a bare
 * context; the component tests share a fixture whose builder makes source components and whose
 * read and write contexts carry opposite mappings. Data goes from a component's level parameter,
 * params[1], through the scaling and for keys the mapping, into parameters and lanes of a
 * MemoryComponent that the tests then inspect. A result of 0 means the call went through and 1
 * that it failed, and user messages collect in the context's warnings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <boost/intrusive_ptr.hpp>

#include <tbs/project/VolumeTranslation.h>

#include "qelaudiofilters/AudioFilterIDs.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"

namespace {

using tbs::testsupport::KeyAt;
using tbs::testsupport::LaneOf;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::StaticOf;
using tbses::LaneKey;

using tbs::project::TranslationContext;

MF::Keyframe<float> Key(float value) {
    MF::Keyframe<float> key;
    key.value = value;
    return key;
}

boost::intrusive_ptr<TranslationContext> Context(std::function<float(float)> mapping = {}) {
    boost::intrusive_ptr<TranslationContext> context(new TranslationContext);
    context->gainMapping = std::move(mapping);
    return context;
}

const float kScale = static_cast<float>(std::pow(10.0, 0.75));

TEST(VolumeConversionTest, LevelsScaleToGainsAndKeysGoThroughTheMapping) {
    const auto unmapped = Context();
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(unmapped, Key(static_cast<float>(std::pow(10.0, -0.75)))), 1.0f);
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(unmapped, Key(1.0f)), kScale);

    // Static values never see the mapping; keys do, after scaling.
    const auto mapped = Context([](float gain) { return gain * 0.5f + 1.0f; });
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(mapped, Key(1.0f)), kScale);
    EXPECT_FLOAT_EQ(tbs::project::MapScaledKeyValue(kScale, mapped, Key(2.0f)), 2.0f * kScale * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(tbs::project::MapScaledKeyValue(kScale, unmapped, Key(2.0f)), 2.0f * kScale);
    // A null context is accepted and treated as having no mapping.
    EXPECT_FLOAT_EQ(tbs::project::MapScaledKeyValue(1.0f, nullptr, Key(0.3f)), 0.3f);
}

TEST(VolumeConversionTest, MappedKeyframeIsTheInverseOfTheKeyRead) {
    // An affine pair, so mapping before or after the scaling gives different values.
    const auto read = Context([](float gain) { return gain * 0.5f + 1.0f; });
    const auto write = Context([](float lane) { return (lane - 1.0f) * 2.0f; });
    struct Case {
        float scale;
        boost::intrusive_ptr<TranslationContext> read, write;
    };
    // The scale of 1 isolates the mappings, and the contexts without a mapping isolate the
    // scaling, so a failure points to the half that broke.
    for (const Case& c : {Case{kScale, read, write}, Case{1.0f, read, write}, Case{kScale, Context(), Context()}}) {
        for (float level : {0.0f, 0.1778f, 1.0f, 3.5f}) {
            const float lane = tbs::project::MapScaledKeyValue(c.scale, c.read, Key(level));
            const MF::Keyframe<float> key = tbs::project::MakeMappedKeyframe(lane, c.scale, c.write);
            EXPECT_FLOAT_EQ(key.value, level) << c.scale << " " << level;
            EXPECT_EQ(key.time.GetTicks(), 0);
            EXPECT_EQ(key.interpolation, 0u);
        }
    }
    // A scale of 0 cannot be divided by: the mapped value is kept.
    EXPECT_FLOAT_EQ(tbs::project::MakeMappedKeyframe(3.0f, 0.0f, write).value, 4.0f);
}

// The expected lane value, computed in double without the code under test.
double ExpectedAmplify(double level, bool& clamped) {
    const double gain = std::max(std::pow(10.0, 0.75) * level, 1.0e-15);
    double dB = 20.0 * std::log10(gain);
    // Taken before the clamp below, which would hide the overshoot. Values exactly on a limit do
    // not count as clamped.
    clamped = dB > 48.0 || dB < -96.0;
    dB = std::clamp(dB, -96.0, 48.0);
    // Spreads the 144 dB from -96 to 48 over 0 to 1: 0 dB becomes 96 / 144 = 0.667 and 15 dB
    // becomes 111 / 144 = 0.771.
    return (dB + 96.0) / 144.0;
}

TEST(VolumeConversionTest, AmplifyValuesFollowTheDecibelFormulaAndWarnWhenClamped) {
    const std::u16string warning =
        u"Some audio clips have channel volume gain values which exceed the minimum or maximum of Tembrel's Amplify "
        u"effect. They have been limited to match the Amplify gain of -96.0 to 48.0 dB";
    // +60 dB is 1000 × unity gain.
    const float plus60 = static_cast<float>(1000.0 / std::pow(10.0, 0.75));
    // Level 35 is about 45.9 dB and stays within the range, 1e-6 is about -105 dB and falls below
    // it; zero and negative levels count as below the range too.
    for (float level : {1.0f, 0.5f, 0.17782794f, 0.001f, 1.0e-6f, 35.0f, plus60, 0.0f, -2.0f}) {
        const auto context = Context([](float) { return -1.0f; });  // a mapping must not be used
        bool clamped = false;
        const double expected = ExpectedAmplify(level, clamped);
        EXPECT_NEAR(tbs::project::GainToAmplifyLaneValue(Key(level), context), expected, 1e-5) << level;
        EXPECT_EQ(context->warnings.size(), clamped ? 1u : 0u) << level;
        if (clamped) {
            EXPECT_EQ(*context->warnings.begin(), warning);
        }
    }

    const auto context = Context();
    EXPECT_NEAR(tbs::project::GainToAmplifyLaneValue(Key(1.0f), context), 0.7708, 1e-4);
    EXPECT_TRUE(context->warnings.empty());
    EXPECT_FLOAT_EQ(tbs::project::GainToAmplifyLaneValue(Key(plus60), context), 1.0f);
    EXPECT_FLOAT_EQ(tbs::project::GainToAmplifyLaneValue(Key(0.0f), context), 0.0f);
    EXPECT_FLOAT_EQ(tbs::project::GainToAmplifyLaneValue(Key(std::nanf("")), context), 0.0f);
    EXPECT_EQ(context->warnings.size(), 1u);  // the offending value is not in the text
}

// Warnings are looked up by their full text, so these strings must match the library's character
// for character.
const std::u16string kCustomVolumeWarning = u"The volume effect has been converted to Amplify in the clip effects rack.";
const std::u16string kChannelVolumeWarning =
    u"The channel volume effect has been converted to Amplify in the clip effects rack.";

BE::InterfaceRef<BE::IComponent> Ref(const tbs::testsupport::ComponentPtr& component) {
    return BE::model::Ref<BE::IComponent>(component);
}

// gtest builds a new fixture for each test, so warnings gathered in a context, or a changed
// ticksPerFrame, do not reach the next test.
class VolumeTranslationTest : public ::testing::Test {
protected:
    // Declared before builder, whose initialiser calls temp.WidePath; members are built in this
    // order and destroyed in reverse, so the directory outlives the builder.
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("volume.sproj")};
    /// The session's mappings: gain → lane ×0.5 on the read side, lane → gain ×2 on the write side.
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> read = tbs::testsupport::MappedReadContext48k();
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> write = tbs::testsupport::MappedWriteContext48k();
};

TEST_F(VolumeTranslationTest, LevelsReadAsGainsWithKeysThroughTheMapping) {
    const float unity = tbs::project::GetUnityVolumeLevel();
    EXPECT_EQ(unity, static_cast<float>(1.0 / std::pow(10.0, 0.75)));
    EXPECT_EQ(unity, tbs::testsupport::kUnityVolumeLevel) << "the fixtures' unity level is the library's";

    tbses::MemoryComponent target;
    EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(builder.Volume(1)), read, &target), 0);
    EXPECT_FLOAT_EQ(StaticOf(target, 0).value(), 1.0f);
    EXPECT_FALSE(LaneOf(target, 0)) << "a static level makes no lane";

    auto keyed = builder.Volume(2, unity);
    keyed->params[1]->floatKeys = {KeyAt(0, unity), KeyAt(480, 2.0f * unity, 4)};
    tbses::MemoryComponent keyedTarget;
    EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(keyed), read, &keyedTarget), 0);
    EXPECT_FLOAT_EQ(StaticOf(keyedTarget, 0).value(), 1.0f) << "the static value is not mapped";
    const auto keys = LaneOf(keyedTarget, 0).value();
    ASSERT_EQ(keys.size(), 2u);
    // Unity level scales to a gain of 1, which the read mapping halves to 0.5; the key at twice
    // unity gives 2 and then 1.
    EXPECT_FLOAT_EQ(keys[0].value, 0.5f);
    EXPECT_FLOAT_EQ(keys[1].value, 1.0f);
    EXPECT_EQ(keys[1].frame, 480);
    // Interpolation 4 on the source key arrives as a hold.
    EXPECT_TRUE(keys[1].hold);
}

TEST_F(VolumeTranslationTest, BypassedOrMissingOrUncopyableVolumes) {
    // A volume can be switched off in two places: its first parameter, or the component's own
    // flag. Both count as a success with nothing read, unlike a missing component below, which
    // answers 1.
    auto switched = builder.Volume(1, 3.0f);
    switched->params[0] = builder.BoolParam(true);
    auto bypassed = builder.Volume(2, 3.0f);
    bypassed->bypassed = true;
    for (const auto& component : {switched, bypassed}) {
        tbses::MemoryComponent target;
        EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(component), read, &target), 0);
        EXPECT_FALSE(StaticOf(target, 0)) << "a bypassed volume is not read";
    }

    tbses::MemoryComponent target;
    EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes({}, read, &target), 1);
    EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(builder.Volume(3)), read, nullptr), 1);
    EXPECT_FALSE(StaticOf(target, 0));
    // The answer is the copy's: keys that cannot be carried for want of a frame rate fail it.
    auto keyed = builder.Volume(4);
    keyed->params[1]->floatKeys = {KeyAt(10, 1.0f)};
    read->ticksPerFrame = -1;
    // The target is left half filled here, so a caller must go by the result and not by what the
    // target holds.
    EXPECT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(keyed), read, &target), 1);
    EXPECT_FLOAT_EQ(StaticOf(target, 0).value(), 1.0f) << "the static value is set before the keys fail";
}

TEST_F(VolumeTranslationTest, LevelsWriteBackAsTheyWereRead) {
    // The static 0.3 becomes the gain 1.687 and comes back by dividing by 5.6234. The same number
    // as a key is halved to 0.8435 in the session and doubled again on the way out, so it lands on
    // 0.3 too.
    auto original = builder.Volume(1, 0.3f);
    original->params[1]->floatKeys = {KeyAt(0, 0.3f), KeyAt(960, 0.9f, 4), KeyAt(1920, 0.05f)};
    tbses::MemoryComponent session;
    ASSERT_EQ(tbs::project::ReadVolumeLevelKeyframes(Ref(original), read, &session), 0);

    // Starts at 0 so that the level found afterwards can only come from the write.
    auto written = builder.Volume(2, 0.0f);
    EXPECT_EQ(tbs::project::WriteVolumeLevelKeyframes(&session, write, Ref(written)), 0);
    EXPECT_FLOAT_EQ(written->params[1]->floatValue, 0.3f);
    EXPECT_EQ(written->params[1]->setValueFlags, std::vector<bool>{true});
    const auto& keys = written->params[1]->floatKeys;
    ASSERT_EQ(keys.size(), 3u);
    for (size_t i = 0; i < keys.size(); ++i) {
        EXPECT_EQ(keys[i].time, original->params[1]->floatKeys[i].time) << i;
        EXPECT_NEAR(keys[i].value, original->params[1]->floatKeys[i].value, 1e-6) << i;
        EXPECT_EQ(keys[i].interpolation, original->params[1]->floatKeys[i].interpolation) << i;
    }
    EXPECT_TRUE(written->params[0]->setValueFlags.empty()) << "the bypass switch is not written";

    // A unity gain writes the unity level; no lane writes no key.
    tbses::MemoryComponent unity;
    unity.SetParameter(0, 1.0f);
    auto plain = builder.Volume(3, 0.0f);
    EXPECT_EQ(tbs::project::WriteVolumeLevelKeyframes(&unity, write, Ref(plain)), 0);
    EXPECT_FLOAT_EQ(plain->params[1]->floatValue, tbs::project::GetUnityVolumeLevel());
    EXPECT_TRUE(plain->params[1]->floatKeys.empty());

    EXPECT_EQ(tbs::project::WriteVolumeLevelKeyframes(nullptr, write, Ref(plain)), 1);
    EXPECT_EQ(tbs::project::WriteVolumeLevelKeyframes(&unity, write, {}), 1);
}

TEST_F(VolumeTranslationTest, VolumeBecomesAmplifyOnEveryChannelParameter) {
    const float plus60 = static_cast<float>(1000.0 / std::pow(10.0, 0.75));
    auto keyed = builder.Volume(1, 1.0f);
    // The second key is 60 dB, over the 48 dB limit, so this component raises the limit warning
    // next to the conversion notice.
    keyed->params[1]->floatKeys = {KeyAt(0, 1.0f), KeyAt(100, plus60)};
    tbses::MemoryComponent target;
    EXPECT_EQ(tbs::project::ReadVolumeAsAmplify(Ref(keyed), read, &target), 0);
    EXPECT_EQ(tbs::testsupport::EffectIdOf(target), qelaudiofilters::kAmplifyID);
    EXPECT_EQ(StaticOf(target, 1), 1.0f);
    // Parameters 2 to 32 are the 31 channel gains; each takes the same value and its own copy of
    // the keys. 33 and 0 are checked below to show that the range stops at both ends.
    for (uint32_t index = 2; index <= 32; ++index) {
        EXPECT_NEAR(StaticOf(target, index).value(), 111.0 / 144.0, 1e-5) << index;
        const auto keys = LaneOf(target, index).value();
        ASSERT_EQ(keys.size(), 2u) << index;
        EXPECT_NEAR(keys[0].value, 111.0 / 144.0, 1e-5) << "Amplify keys are not mapped";
        EXPECT_FLOAT_EQ(keys[1].value, 1.0f);
    }
    EXPECT_FALSE(StaticOf(target, 33));
    EXPECT_FALSE(StaticOf(target, 0));
    EXPECT_EQ(read->warnings.size(), 2u);
    EXPECT_EQ(read->warnings.count(kCustomVolumeWarning), 1u);

    // Without a level only the effect id and the warning are set.
    tbses::MemoryComponent bare;
    // The component has its switch but no params[1], which is not an error: the call answers 0
    // with no parameter set, not even number 1.
    auto levelless = builder.Component("Internal Volume Stereo", 2, {builder.BoolParam(false)});
    EXPECT_EQ(tbs::project::ReadVolumeAsAmplify(Ref(levelless), read, &bare), 0);
    EXPECT_EQ(tbs::testsupport::EffectIdOf(bare), qelaudiofilters::kAmplifyID);
    EXPECT_TRUE(bare.Parameters().empty());
    EXPECT_EQ(tbs::project::ReadVolumeAsAmplify({}, read, &bare), 1);
    EXPECT_EQ(tbs::project::ReadVolumeAsAmplify(Ref(keyed), read, nullptr), 1);
}

TEST_F(VolumeTranslationTest, ChannelVolumeBecomesAmplifyChannelByChannel) {
    tbses::MemoryComponent target;
    // Each list entry goes to the parameter two places above its index: 1.0 to 2, 0.0 to 3 and the
    // unity level to 4. Only as many parameters as there are channels are set, so 5 stays empty.
    auto channels = builder.ChannelVolume(1, {1.0f, 0.0f, tbs::project::GetUnityVolumeLevel()});
    EXPECT_EQ(tbs::project::ReadChannelVolumeAsAmplify(Ref(channels), read, &target), 0);
    EXPECT_EQ(tbs::testsupport::EffectIdOf(target), qelaudiofilters::kAmplifyID);
    // Parameter 1 is 0 here and 1 when a plain volume was converted, where one level drives every
    // channel parameter.
    EXPECT_EQ(StaticOf(target, 1), 0.0f);
    EXPECT_NEAR(StaticOf(target, 2).value(), 111.0 / 144.0, 1e-5);
    // Silence has no finite decibel value, so it is limited to -96 dB, the lane's 0.
    EXPECT_FLOAT_EQ(StaticOf(target, 3).value(), 0.0f);
    EXPECT_NEAR(StaticOf(target, 4).value(), 96.0 / 144.0, 1e-5) << "unity gain is 0 dB";
    EXPECT_FALSE(StaticOf(target, 5));
    EXPECT_EQ(read->warnings.count(kChannelVolumeWarning), 1u);
    EXPECT_EQ(read->warnings.size(), 2u) << "the silent channel was clamped with the limit warning";

    EXPECT_EQ(tbs::project::ReadChannelVolumeAsAmplify({}, read, &target), 1);
    EXPECT_EQ(tbs::project::ReadChannelVolumeAsAmplify(Ref(channels), read, nullptr), 1);
}

}  // namespace
