/*
 * Checks the plain conversions behind panner translation, without a project or session: class name
 * to session effect id, and pan value to percent or lane value and back. Back-end pan runs from 0
 * to 1 with 0.5 as centre.
 */
#include <gtest/gtest.h>

#include "qelcore/ImmutableString.h"
#include "translation/PannerTranslation.h"

namespace {

using qelcore::utility::ImmutableString;

// Sets the value alone; time and interpolation keep their defaults.
MF::Keyframe<float> Key(float value) {
    MF::Keyframe<float> key;
    key.value = value;
    return key;
}

// The match is exact and case-sensitive: a trailing digit or a lower-case spelling gives an empty
// id. Several classes share one effect, so an id does not lead back to a single class.
TEST(PannerConversionTest, ClassNamesMapToSessionPannerEffects) {
    const struct {
        const char* className;
        const char16_t* effectId;
    } cases[] = {
        {"MonoTo51PanProcessor", u"Tembrel.MonoTo51Panner"},
        {"StereoTo51PanProcessor", u"Tembrel.StereoTo51Panner"},
        {"StereoToStereoPanProcessor", u"Tembrel.StereoPanner"},
        {"MonoToStereoPanProcessor", u"Tembrel.StereoPanner"},
        {"MonoTo16ChannelPanProcessor", u"Tembrel.StereoPanner"},
        {"StereoTo16ChannelPanProcessor", u"Tembrel.StereoPanner"},
        {"AdaptiveToStereoPanProcessor", u"Tembrel.StereoPanner"},
        {"AdaptiveToAdaptivePanProcessor", u"Tembrel.StereoPanner"},
        {"S51ToMonoPanProcessor", u"Tembrel.Output"},
        {"S51ToStereoPanProcessor", u"Tembrel.Output"},
        {"StereoToMonoPanProcessor", u"Tembrel.Output"},
        {"DefaultPanProcessor", u"Tembrel.Output"},
        {"S51To16ChannelPanProcessor", u"Tembrel.Output"},
        {"AdaptiveDownmixPanProcessor", u"Tembrel.Output"},
        {"StereoToStereoPanProcessor2", u""},
        {"stereotostereopanprocessor", u""},
        {"", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tbs::project::GetPannerEffectID(ImmutableString::Create(std::string(c.className))), c.effectId)
            << c.className;
}

// Percent is (x - 0.5) * 200, so 0.75 becomes 50. The lane holds 1 - x, so 0.75 becomes 0.25, and
// MakePanKeyframe(0.25) turns that back into 0.75.
TEST(PannerConversionTest, PanValuesRoundTripBetweenBackEndAndSession) {
    EXPECT_FLOAT_EQ(tbs::project::PanValueToPercent(Key(0.75f)), 50.0f);
    EXPECT_FLOAT_EQ(tbs::project::PanValueToPercent(Key(0.5f)), 0.0f);
    EXPECT_FLOAT_EQ(tbs::project::PanValueToPercent(Key(0.0f)), -100.0f);
    EXPECT_FLOAT_EQ(tbs::project::PanValueToPercent(Key(1.0f)), 100.0f);
    EXPECT_FLOAT_EQ(tbs::project::PanKeyValueToLane(Key(0.75f)), 0.25f);
    EXPECT_FLOAT_EQ(tbs::project::PanKeyValueToLane(Key(0.5f)), 0.5f);

    const MF::Keyframe<float> key = tbs::project::MakePanKeyframe(0.25f);
    EXPECT_FLOAT_EQ(key.value, 0.75f);
    EXPECT_EQ(key.time.GetTicks(), 0);
    EXPECT_EQ(key.interpolation, 0u);
}

}  // namespace
