/*
 * Checks how panners move between the back end and a session component. ReadPannerComponent picks
 * the effect id from the panner's class, then carries the pan of stereo panners as a percentage
 * and its keys as a lane; for 5.1 panners it carries no parameter and may add a warning to the
 * read context. WritePannerComponent goes the other way, and just for stereo panners whose effect
 * id agrees with the session's. The fixture builds the panners and keeps them, so a test can look
 * at their parameters after a write.
 */
#include <gtest/gtest.h>

#include <tbs/project/PannerTranslation.h>

#include <cmath>
#include <optional>
#include <set>

#include "qelcore/ImmutableString.h"
#include "support/ProjectBuilder.h"
#include "support/TempDir.h"
#include "support/TranslationFixtures.h"

namespace {

using qelcore::utility::ImmutableString;
using tbs::testsupport::KeyAt;
using tbs::testsupport::LaneOf;
using tbs::testsupport::ProjectBuilder;
using tbs::testsupport::StaticOf;
using tbses::LaneKey;

// Time and interpolation stay at their defaults, as the conversions under test are given a value
// alone.
MF::Keyframe<float> Key(float value) {
    MF::Keyframe<float> key;
    key.value = value;
    return key;
}

// Names must match in full and in case; anything else gives an empty id. Mono, stereo and adaptive
// classes can share one id, which is why writing can compare ids and need not compare classes.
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

// Two scales are in play: the static value is (x - 0.5) * 200 percent, the lane value is 1 - x.
// For 0.75 that makes 50 and 0.25.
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


// Compared as a whole string with the warnings in the read context, so a change of wording has to
// be made here too.
const std::u16string kSurroundWarning = u"5.1 panning information lost.";

// Holds a project builder, read and write contexts at 48k and the panners made so far.
class PannerTranslationTest : public ::testing::Test {
protected:
    using ParamPtr = tbs::testsupport::ParamPtr;

    /// A stand-alone panner of the class with these parameters.
    BE::InterfaceRef<qelcore::classref::UnknownBase> Panner(const std::string& className, std::vector<ParamPtr> params) {
        auto panner = qelcore::classref::MakeObject<BE::model::PannerImpl>();
        builder.SetPanner(panner, className, std::move(params));
        // Kept so that panners.back() gives access to the parameters of the newest panner, even
        // when the returned reference was a temporary.
        panners.push_back(panner);
        return BE::InterfaceRef<qelcore::classref::UnknownBase>::FromObject(BE::model::Ref<BE::IComponent>(panner));
    }
    // Makes one parameter without keys for each value, in order. Position matters, since pan is
    // parameter 0 and the 5.1 defaults are compared by position.
    std::vector<ParamPtr> Floats(std::vector<float> values) {
        std::vector<ParamPtr> params;
        for (float v : values) params.push_back(builder.FloatParam(v));
        return params;
    }

    // Must stay above the builder, which takes its project path from it: members are initialised
    // in the order of declaration and destroyed in reverse.
    tbs::testsupport::TempDir temp;
    ProjectBuilder builder{temp.WidePath("pan.sproj")};
    std::vector<std::shared_ptr<BE::model::PannerImpl>> panners;
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> read = tbs::testsupport::ReadContext48k();
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> write = tbs::testsupport::WriteContext48k();
};

// The class decides both the effect id and whether pan is carried. An unknown class gets an empty
// id but is still read as stereo, so its value 0.0 arrives as -100 percent.
TEST_F(PannerTranslationTest, PannersReadByTheirClass) {
    struct Case {
        const char* name;
        std::string className;
        std::vector<float> params;
        const char16_t* effectId;
        // Empty when the panner must leave parameter 0 unset.
        std::optional<float> pan;  // session parameter 0
        int result;
    };
    const Case cases[] = {
        {"stereo right", "StereoToStereoPanProcessor", {0.75f}, u"Tembrel.StereoPanner", 50.0f, 0},
        {"mono centred", "MonoToStereoPanProcessor", {0.5f}, u"Tembrel.StereoPanner", 0.0f, 0},
        {"unknown class carried as stereo", "FuturePanProcessor", {0.0f}, u"", -100.0f, 0},
        {"output panner", "DefaultPanProcessor", {0.25f}, u"Tembrel.Output", std::nullopt, 0},
        {"5.1 panner", "MonoTo51PanProcessor", {0.5f, 0.5f, 1.0f, 0.0f}, u"Tembrel.MonoTo51Panner", std::nullopt, 0},
        {"stereo without parameters", "StereoToStereoPanProcessor", {}, u"Tembrel.StereoPanner", std::nullopt, 1},
    };
    for (const Case& c : cases) {
        tbses::MemoryComponent target;
        EXPECT_EQ(tbs::project::ReadPannerComponent(Panner(c.className, Floats(c.params)), read, &target), c.result) << c.name;
        // Checked for the failing case too: the stereo panner without parameters returns 1, yet
        // its effect id has been set by then.
        EXPECT_EQ(tbs::testsupport::EffectIdOf(target), c.effectId) << c.name;
        EXPECT_EQ(StaticOf(target, 0), c.pan) << c.name;
        EXPECT_FALSE(LaneOf(target, 0)) << c.name;
    }
    // The cases share one context, so this covers the whole table, including the 5.1 panner at its
    // defaults.
    EXPECT_TRUE(read->warnings.empty());

    // Keys go to the lane as 1 - x.
    tbses::MemoryComponent target;
    auto keyed = Panner("StereoToStereoPanProcessor", {builder.FloatParam(0.75f, {KeyAt(0, 0.75f), KeyAt(48, 0.5f, 4)})});
    EXPECT_EQ(tbs::project::ReadPannerComponent(keyed, read, &target), 0);
    EXPECT_EQ(StaticOf(target, 0), 50.0f);
    // 0.75 becomes 1 - 0.75 = 0.25, and 0.5 stays 0.5. Interpolation 4 on the second key shows up
    // as the first of the two flags.
    EXPECT_EQ(LaneOf(target, 0), (std::vector<LaneKey>{{0.25f, 0, false, false}, {0.5f, 48, true, false}}));
}

// Mono and stereo sources have different defaults: the third parameter is 1.0 for mono and 0.0 for
// stereo. The warning means that a setting is lost, so the read itself still returns 0.
TEST_F(PannerTranslationTest, SurroundPannersWarnOnceWhenAwayFromTheirDefaults) {
    struct Case {
        const char* name;
        std::string className;
        std::vector<ParamPtr> params;
        bool warns;
    };
    auto noHandle = builder.FloatParam(0.4f);
    // A parameter without a current value handle is left out of the comparison, so its 0.4 raises
    // no warning in the last case.
    noHandle->hasCurrentValueHandle = false;
    std::vector<Case> cases;
    cases.push_back({"mono defaults", "MonoTo51PanProcessor", Floats({0.5f, 0.5f, 1.0f, 0.0f}), false});
    cases.push_back({"stereo defaults", "StereoTo51PanProcessor", Floats({0.5f, 0.5f, 0.0f, 0.0f}), false});
    cases.push_back({"mono with stereo's defaults", "MonoTo51PanProcessor", Floats({0.5f, 0.5f, 0.0f, 0.0f}), true});
    cases.push_back({"first moved", "MonoTo51PanProcessor", Floats({0.4f, 0.5f, 1.0f, 0.0f}), true});
    cases.push_back({"last moved", "StereoTo51PanProcessor", Floats({0.5f, 0.5f, 0.0f, 0.01f}), true});
    // Moved values do not warn here, as the panner has fewer than the four parameters that the
    // defaults describe.
    cases.push_back({"three parameters", "StereoTo51PanProcessor", Floats({0.1f, 0.1f, 0.1f}), false});
    auto animated = Floats({0.5f, 0.5f, 1.0f, 0.0f});
    // One key is enough to warn, even though it holds the default value 1.0.
    animated[2]->floatKeys = {KeyAt(0, 1.0f)};
    cases.push_back({"animated at its default", "MonoTo51PanProcessor", animated, true});
    auto skipped = Floats({0.5f, 0.5f, 0.0f, 0.0f});
    skipped[0] = noHandle;
    cases.push_back({"moved without a value handle", "StereoTo51PanProcessor", skipped, false});
    for (auto& c : cases) {
        // A new context for each case, because warnings stay in the context and would spill into
        // the next comparison.
        auto context = tbs::testsupport::ReadContext48k();
        tbses::MemoryComponent target;
        EXPECT_EQ(tbs::project::ReadPannerComponent(Panner(c.className, c.params), context, &target), 0) << c.name;
        EXPECT_TRUE(target.Parameters().empty()) << c.name << ": 5.1 panners carry no parameter";
        EXPECT_EQ(context->warnings, c.warns ? std::set<std::u16string>{kSurroundWarning} : std::set<std::u16string>{})
            << c.name;
    }
}

// A null panner, a null target and a component that is no panner are each refused with 1. The
// checks at the end show that the target was left without parameter or effect id.
TEST_F(PannerTranslationTest, ReadRefusesWhatIsNoPanner) {
    tbses::MemoryComponent target;
    EXPECT_EQ(tbs::project::ReadPannerComponent({}, read, &target), 1);
    EXPECT_EQ(tbs::project::ReadPannerComponent(Panner("StereoToStereoPanProcessor", Floats({0.5f})), read, nullptr), 1);
    // A plain component has no pan-processor class.
    auto plain = builder.Component("Panlike", 1, Floats({0.5f}));
    EXPECT_EQ(tbs::project::ReadPannerComponent(
                  BE::InterfaceRef<qelcore::classref::UnknownBase>::FromObject(BE::model::Ref<BE::IComponent>(plain)), read,
                  &target),
              1);
    EXPECT_TRUE(target.Parameters().empty());
    EXPECT_EQ(tbs::testsupport::EffectIdOf(target), u"");
}

TEST_F(PannerTranslationTest, SessionPanWritesBackIntoAPannerOfTheSameEffect) {
    tbses::MemoryComponent session;
    session.SetEffectId(u"Tembrel.StereoPanner");
    session.SetParameter(0, 50.0f);
    session.GetParameterLane(0)->AddKey(0.25f, 96, false, false);
    session.GetParameterLane(0)->AddKey(1.0f, 192, true, false);

    // The class is a mono one, but it maps to the same effect id as the session component, and
    // that is enough for the write.
    auto panner = Panner("MonoToStereoPanProcessor", Floats({0.5f}));
    EXPECT_EQ(tbs::project::WritePannerComponent(&session, write, panner), 0);
    const auto& pan = panners.back()->params[0];
    EXPECT_FLOAT_EQ(pan->floatValue, 0.75f);
    ASSERT_EQ(pan->floatKeys.size(), 2u);
    EXPECT_FLOAT_EQ(pan->floatKeys[0].value, 0.75f);
    EXPECT_EQ(pan->floatKeys[0].time, KeyAt(96, 0.0f).time);
    EXPECT_EQ(pan->floatKeys[0].interpolation, 0u);
    EXPECT_FLOAT_EQ(pan->floatKeys[1].value, 0.0f);
    // The flag set on the second lane key comes back as interpolation 4; the first key without it
    // has 0.
    EXPECT_EQ(pan->floatKeys[1].interpolation, 4u);

    struct Case {
        const char* name;
        const char16_t* sessionEffect;
        std::string className;
        int result;
    };
    // Differing ids are an error with result 1. The other cases return 0 although nothing is
    // written, so a caller cannot tell from the result alone that the pan was carried over.
    const Case refused[] = {
        {"effect ids differ", u"Tembrel.StereoPanner", "StereoTo51PanProcessor", 1},
        {"no session effect id", u"", "StereoToStereoPanProcessor", 0},
        {"5.1 panners are not written", u"Tembrel.StereoTo51Panner", "StereoTo51PanProcessor", 0},
        {"output panners are not written", u"Tembrel.Output", "S51ToStereoPanProcessor", 0},
    };
    for (const Case& c : refused) {
        session.SetEffectId(c.sessionEffect);
        EXPECT_EQ(tbs::project::WritePannerComponent(&session, write, Panner(c.className, Floats({0.5f, 0.5f, 0.0f, 0.0f}))),
                  c.result)
            << c.name;
        // The session component still holds the pan and two keys from above, so a write that got
        // through would show up here.
        for (const auto& param : panners.back()->params) {
            EXPECT_TRUE(param->setValueFlags.empty()) << c.name;
            EXPECT_TRUE(param->floatKeys.empty()) << c.name;
        }
    }
    // Puts back the matching id, so the last call below fails for its missing parameter and not
    // for differing effects.
    session.SetEffectId(u"Tembrel.StereoPanner");
    EXPECT_EQ(tbs::project::WritePannerComponent(nullptr, write, panner), 1);
    EXPECT_EQ(tbs::project::WritePannerComponent(&session, write, {}), 1);
    EXPECT_EQ(tbs::project::WritePannerComponent(&session, write, Panner("StereoToStereoPanProcessor", {})), 1);
}

// The return value tells whether the pan lies within -100 to 100, both ends included. It does not
// guard the write: 150 is stored as it is and not clamped.
TEST_F(PannerTranslationTest, StereoPannerTakesThePanUnchangedAndSaysWhetherItFits) {
    tbses::MemoryComponent target;
    EXPECT_TRUE(tbs::project::SetStereoPanner(&target, -100.0f));
    EXPECT_EQ(tbs::testsupport::EffectIdOf(target), u"Tembrel.StereoPanner");
    EXPECT_EQ(StaticOf(target, 0), -100.0f);
    EXPECT_FALSE(tbs::project::SetStereoPanner(&target, 150.0f));
    EXPECT_EQ(StaticOf(target, 0), 150.0f);
    // NaN counts as out of range.
    EXPECT_FALSE(tbs::project::SetStereoPanner(&target, std::nanf("")));
    // With a null target the range check still answers, so the function can be used to test a
    // value without writing it.
    EXPECT_TRUE(tbs::project::SetStereoPanner(nullptr, 100.0f));
    EXPECT_FALSE(tbs::project::SetStereoPanner(nullptr, -100.5f));
}

}  // namespace
