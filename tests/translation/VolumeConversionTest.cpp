/*
 * Checks the arithmetic between a clip's volume level, a linear gain and a lane value, with no
 * project or component involved. Each test wraps a number with Key, picks a context with or
 * without a mapping through Context, calls a conversion and compares the result. One test runs the
 * key conversion forwards and back to show that the two undo each other. The decibel test compares
 * against ExpectedAmplify, which works out the answer separately, and then looks at the warnings
 * gathered in the context.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <boost/intrusive_ptr.hpp>

#include "translation/VolumeTranslation.h"

namespace {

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

// About 5.6234, which is 15 dB: a level of 1.0 is a gain of 5.6234, and unity gain sits at a level
// near 0.1778.
const float kScale = static_cast<float>(std::pow(10.0, 0.75));

TEST(VolumeConversionTest, LevelsScaleToGainsAndKeysGoThroughTheMapping) {
    const auto unmapped = Context();
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(unmapped, Key(static_cast<float>(std::pow(10.0, -0.75)))), 1.0f);
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(unmapped, Key(1.0f)), kScale);

    // Static values never see the mapping; keys do, after scaling.
    const auto mapped = Context([](float gain) { return gain * 0.5f + 1.0f; });
    EXPECT_FLOAT_EQ(tbs::project::VolumeLevelToGain(mapped, Key(1.0f)), kScale);
    // 2 × 5.6234 = 11.2468, then × 0.5 + 1 = 6.6234. Mapping before scaling would give 2 × 5.6234
    // = 11.2468 instead.
    EXPECT_FLOAT_EQ(tbs::project::MapScaledKeyValue(kScale, mapped, Key(2.0f)), 2.0f * kScale * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(tbs::project::MapScaledKeyValue(kScale, unmapped, Key(2.0f)), 2.0f * kScale);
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
    for (const Case& c : {Case{kScale, read, write}, Case{1.0f, read, write}, Case{kScale, Context(), Context()}}) {
        for (float level : {0.0f, 0.1778f, 1.0f, 3.5f}) {
            // For level 1 at kScale: 5.6234 × 0.5 + 1 = 3.8117 on the lane; back, (3.8117 - 1) × 2
            // = 5.6234, and dividing by the scale gives 1.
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
    // The floor keeps log10 off zero and negative gains; 1e-15 is -300 dB, so such levels still
    // count as clamped and end at -96 dB.
    const double gain = std::max(std::pow(10.0, 0.75) * level, 1.0e-15);
    double dB = 20.0 * std::log10(gain);
    clamped = dB > 48.0 || dB < -96.0;
    dB = std::clamp(dB, -96.0, 48.0);
    return (dB + 96.0) / 144.0;
}

TEST(VolumeConversionTest, AmplifyValuesFollowTheDecibelFormulaAndWarnWhenClamped) {
    const std::u16string warning =
        u"Some audio clips have channel volume gain values which exceed the minimum or maximum of Tembrel's Amplify "
        u"effect. They have been limited to match the Amplify gain of -96.0 to 48.0 dB";
    // +60 dB is 1000 × unity gain.
    const float plus60 = static_cast<float>(1000.0 / std::pow(10.0, 0.75));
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
    // NaN must end at the bottom of the lane like silence, not pass through into the result.
    EXPECT_FLOAT_EQ(tbs::project::GainToAmplifyLaneValue(Key(std::nanf("")), context), 0.0f);
    EXPECT_EQ(context->warnings.size(), 1u);  // the offending value is not in the text
}

}  // namespace
