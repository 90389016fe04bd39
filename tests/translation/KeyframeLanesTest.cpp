/*
 * Checks the copying of keys between back-end parameter keyframes and the lanes of an edit
 * session, in both directions. The read tests hand a keyframe range, a context and an in-memory
 * lane to the copy functions, then compare the lane's keys, its curve flag, the context's warnings
 * and the answer. The write tests fill a lane, build keyframes from it onto a parameter and
 * compare what the parameter stores. Both directions use the same frame length, and the last test
 * chains them, so that the lane filled by the read half feeds the write half.
 */
#include <gtest/gtest.h>

#include <boost/intrusive_ptr.hpp>

#include "be/Action.h"
#include "be/model/SequenceModel.h"
#include "qelcore/InterfaceRef.h"
#include "tbses/MemorySession.h"
#include "translation/KeyframeLanes.h"

namespace {

using BE::InterfaceRef;
using qelmediatypes::TickTime;
using tbses::LaneKey;
using tbses::MemoryLane;

// One frame is 254016000000 / 48000 = 5292000 ticks with no remainder, so n * kTicksPerFrame is
// exactly frame n.
constexpr int64_t kTicksPerFrame = TickTime::kTicksPerSecond / 48000;
// Compared as a whole string with the entries of a context's warning set, so a change of wording
// in the translator has to be made here too.
const std::u16string kBezierWarning = u"Bezier keyframes were converted to linear keyframes.";
const std::u16string kNoFrameRateWarning = u"The automation could not be carried over: the sequence has no frame rate.";

/// What a written key carries that this suite checks.
struct ParamKeyframe {
    TickTime time;
    // Compared with ==, which suits values such as 0.5 that binary holds exactly; the round trip
    // with 0.1f uses EXPECT_FLOAT_EQ instead.
    double value = 0.0;
    // The cases rely on 0 for a linear key, 4 for a hold key and 5 for a bezier key.
    uint32_t interpolation = 0;
    friend bool operator==(const ParamKeyframe&, const ParamKeyframe&) = default;
};

// Keeps the stored order, so comparing the result also checks how the keys were sorted.
std::vector<ParamKeyframe> KeysOf(const BE::model::ComponentParamImpl& param) {
    std::vector<ParamKeyframe> keys;
    for (const auto& k : param.floatKeys) keys.push_back({k.time, k.value, k.interpolation});
    return keys;
}

// Takes raw ticks, not a frame number, because some cases need a time between two frames, such as
// 5 * f + 1.
MF::Keyframe<float> FloatKey(int64_t ticks, uint32_t code, float value) {
    MF::Keyframe<float> key;
    key.time = TickTime(ticks);
    key.interpolation = code;
    key.value = value;
    return key;
}

MF::Keyframe<bool> BoolKey(int64_t ticks, uint32_t code, bool value) {
    MF::Keyframe<bool> key;
    key.time = TickTime(ticks);
    key.interpolation = code;
    key.value = value;
    return key;
}

boost::intrusive_ptr<tbs::project::ReadTranslationContext> ReadContext() {
    boost::intrusive_ptr<tbs::project::ReadTranslationContext> context(new tbs::project::ReadTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    return context;
}

boost::intrusive_ptr<tbs::project::WriteTranslationContext> WriteContext() {
    boost::intrusive_ptr<tbs::project::WriteTranslationContext> context(new tbs::project::WriteTranslationContext);
    context->ticksPerFrame = kTicksPerFrame;
    return context;
}

// The type has to be set: the float build answers 1 for a parameter of type bool, as
// WriteSideRefusals shows.
std::shared_ptr<BE::model::ComponentParamImpl> FloatParam() {
    auto param = qelcore::classref::MakeObject<BE::model::ComponentParamImpl>();
    param->valueType = BE::kTypeCode_Float;
    return param;
}

struct ReadCase {
    const char* name;
    std::vector<MF::Keyframe<float>> keys;
    std::vector<LaneKey> expected;
    // Expected curve flag after the copy. It is set when every key has code 5; an empty range
    // leaves it false, and a key of another code among them clears it and brings the warning.
    bool curve;
    bool warning;
};

TEST(KeyframeLanes, FloatKeysCarryTheirInterpolationOntoTheLane) {
    const int64_t f = kTicksPerFrame;
    // In the last case -f - 1 ticks floors to frame -2, where truncation toward zero would give
    // -1. It stays behind frame 5, because the copy does not sort. Code 2 still lands as a plain
    // key with its value; just its interpolation is lost, which the warning reports.
    const std::vector<ReadCase> cases = {
        {"empty range", {}, {}, false, false},
        {"linear and hold", {FloatKey(0, 0, 0.5f), FloatKey(10 * f, 4, 0.25f)}, {{0.5f, 0, false}, {0.25f, 10, true}}, false, false},
        {"all bezier", {FloatKey(f, 5, 1), FloatKey(2 * f, 5, 2)}, {{1, 1, false}, {2, 2, false}}, true, false},
        {"bezier mixed with linear", {FloatKey(f, 5, 1), FloatKey(2 * f, 0, 2)}, {{1, 1, false}, {2, 2, false}}, false, true},
        {"unknown code", {FloatKey(3 * f, 2, 7)}, {{7, 3, false}}, false, true},
        {"times floor to frames, stored order kept", {FloatKey(5 * f + 1, 0, 1), FloatKey(-f - 1, 0, 2)},
         {{1, 5, false}, {2, -2, false}}, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = ReadContext();
        MemoryLane lane;
        lane.SetCurve(!c.curve);  // the copy must set the flag either way
        tbses::IEditLane* edit = &lane;
        EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(MF::KeyframeRange<float>(c.keys), context, edit, {}), 0);
        EXPECT_EQ(lane.Keys(), c.expected);
        EXPECT_EQ(lane.GetCurve(), c.curve);
        EXPECT_EQ(context->warnings.count(kBezierWarning), c.warning ? 1u : 0u);
        EXPECT_EQ(context->warnings.size(), c.warning ? 1u : 0u);
        EXPECT_EQ(lane.GetPeakUseCount(), 1) << "the lane is held while it is used";
        EXPECT_EQ(lane.GetUseCount(), 0) << "and released afterwards";
    }
}

TEST(KeyframeLanes, ConverterGivesTheLaneValue) {
    auto context = ReadContext();
    MemoryLane lane;
    tbses::IEditLane* edit = &lane;
    // The converter sees the whole key: 0.5 * 100 + 0 gives 50 and -1 * 100 + 4 gives -96. The
    // hold flag still comes from the key's code, whatever the converter returns.
    const MF::KeyframeRange<float> range({FloatKey(0, 0, 0.5f), FloatKey(kTicksPerFrame, 4, -1.0f)});
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(range, context, edit,
                                                     [](const MF::Keyframe<float>& k) { return k.value * 100 + k.interpolation; }),
              0);
    EXPECT_EQ(lane.Keys(), (std::vector<LaneKey>{{50, 0, false}, {-96, 1, true}}));
}

// Codes 2 and 3 each raise the warning, but both copies share one context whose warnings are a
// set, so the text is kept once.
TEST(KeyframeLanes, UnsupportedKeysOnTwoLanesLeaveOneWarning) {
    auto context = ReadContext();
    MemoryLane first, second;
    tbses::IEditLane* a = &first;
    tbses::IEditLane* b = &second;
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(MF::KeyframeRange<float>({FloatKey(0, 2, 1)}), context, a, {}), 0);
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(MF::KeyframeRange<float>({FloatKey(0, 3, 1)}), context, b, {}), 0);
    EXPECT_EQ(context->warnings, std::set<std::u16string>{kBezierWarning});
}

TEST(KeyframeLanes, BoolKeysAreHoldKeysWithoutWarning) {
    auto context = ReadContext();
    // In a float range these codes would raise the warning. For bool keys the code is ignored, and
    // each key lands as a hold key with the value 1 or 0.
    const MF::KeyframeRange<bool> range({BoolKey(0, 5, true), BoolKey(2 * kTicksPerFrame, 2, false)});
    MemoryLane plain, inverted;
    // Preset to true, so the check below shows that the bool copy clears the flag and does not
    // merely leave it alone.
    plain.SetCurve(true);
    tbses::IEditLane* a = &plain;
    tbses::IEditLane* b = &inverted;
    EXPECT_EQ(tbs::project::CopyBoolKeyframesToLane(range, context, a, {}), 0);
    EXPECT_EQ(plain.Keys(), (std::vector<LaneKey>{{1, 0, true}, {0, 2, true}}));
    EXPECT_FALSE(plain.GetCurve());
    EXPECT_EQ(tbs::project::CopyBoolKeyframesToLane(range, context, b,
                                                    [](const MF::Keyframe<bool>& k) { return k.value ? 0.0f : 1.0f; }),
              0);
    EXPECT_EQ(inverted.Keys(), (std::vector<LaneKey>{{0, 0, true}, {1, 2, true}}));
    EXPECT_TRUE(context->warnings.empty());
}

TEST(KeyframeLanes, MissingLaneContextOrFrameRateFailsWithoutChanges) {
    // Code 2 would raise the bezier warning if the copy got as far as the keys, so its absence
    // below shows that the refusals come first.
    const MF::KeyframeRange<float> range({FloatKey(kTicksPerFrame, 2, 1)});
    tbses::IEditLane* none = nullptr;
    auto context = ReadContext();
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(range, context, none, {}), 1);
    EXPECT_EQ(tbs::project::CopyBoolKeyframesToLane(MF::KeyframeRange<bool>(), context, none, {}), 1);
    EXPECT_TRUE(context->warnings.empty());

    MemoryLane lane;
    tbses::IEditLane* edit = &lane;
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(range, nullptr, edit, {}), 1);
    auto unset = ReadContext();
    unset->ticksPerFrame = TickTime::kUnsetTicks;  // every key would land on frame 0
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(range, unset, edit, {}), 1);
    EXPECT_EQ(tbs::project::CopyBoolKeyframesToLane(MF::KeyframeRange<bool>({BoolKey(0, 0, true)}), unset, edit, {}), 1);
    auto zero = ReadContext();
    zero->ticksPerFrame = 0;
    EXPECT_EQ(tbs::project::CopyFloatKeyframesToLane(range, zero, edit, {}), 1);
    EXPECT_TRUE(lane.Keys().empty());
    EXPECT_EQ(unset->warnings, std::set<std::u16string>{kNoFrameRateWarning}) << "the loss is reported, once";
    EXPECT_EQ(zero->warnings, std::set<std::u16string>{kNoFrameRateWarning});
}

struct WriteCase {
    const char* name;
    // Set on the lane before the build. Plain keys then get code 5 instead of 0, while hold keys
    // get 4 either way.
    bool curve;
    std::vector<LaneKey> lane;
    std::vector<ParamKeyframe> expected;
};

TEST(KeyframeLanes, LaneKeysBecomeBackEndKeyframes) {
    const int64_t f = kTicksPerFrame;
    // Unlike the read direction, this one ends up sorted: frames 7 and -3 are added in that order
    // and come out as -3 * f, then 7 * f.
    const std::vector<WriteCase> cases = {
        {"linear and hold", false, {{0.5f, 0, false}, {0.25f, 10, true}}, {{TickTime(0), 0.5, 0}, {TickTime(10 * f), 0.25, 4}}},
        {"curve flag with one hold key", true, {{1, 1, false}, {2, 2, true}, {3, 3, false}},
         {{TickTime(f), 1, 5}, {TickTime(2 * f), 2, 4}, {TickTime(3 * f), 3, 5}}},
        {"keys out of time order land sorted", false, {{1, 7, false}, {2, -3, false}},
         {{TickTime(-3 * f), 2, 0}, {TickTime(7 * f), 1, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLane lane;
        lane.SetCurve(c.curve);
        for (const auto& k : c.lane) lane.AddKey(k.value, k.frame, k.hold, k.second);
        auto param = FloatParam();
        tbses::IQueryLane* query = &lane;
        EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(param), {}), 0);
        EXPECT_EQ(KeysOf(*param), c.expected);
        EXPECT_EQ(lane.GetPeakUseCount(), 1) << "the lane is held while it is used";
        EXPECT_EQ(lane.GetUseCount(), 0) << "and released afterwards";
    }
}

TEST(KeyframeLanes, FactoryFieldsAreKeptButTimeAndCodeAreTheLanes) {
    MemoryLane lane;
    lane.AddKey(0.5f, 4, true, false);
    auto param = FloatParam();
    tbses::IQueryLane* query = &lane;
    // The factory doubles the value, 0.5 * 2 = 1, and that is kept. Its time 123 and code 2 are
    // overwritten by frame 4 and code 4 from the lane's hold key.
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(param),
                                                        [](float v) { return FloatKey(123, 2, v * 2); }),
              0);
    EXPECT_EQ(KeysOf(*param), (std::vector<ParamKeyframe>{{TickTime(4 * kTicksPerFrame), 1.0, 4}}));
}

TEST(KeyframeLanes, AFailedKeyDoesNotStopTheRest) {
    MemoryLane lane;
    for (int i = 0; i < 3; ++i) lane.AddKey(float(i), i, false, false);
    auto param = FloatParam();
    // The second action fails, so the key at frame 1 is lost while frames 0 and 2 still arrive.
    // The build answers 1 and does not pass on the -1.
    BE::testing::FailNthAction(2, -1);
    tbses::IQueryLane* query = &lane;
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(param), {}), 1);
    EXPECT_EQ(KeysOf(*param), (std::vector<ParamKeyframe>{{TickTime(0), 0, 0}, {TickTime(2 * kTicksPerFrame), 2, 0}}));
}

TEST(KeyframeLanes, WriteSideRefusals) {
    MemoryLane lane;
    lane.AddKey(1, 1, false, false);
    tbses::IQueryLane* query = &lane;
    tbses::IQueryLane* none = nullptr;
    auto param = FloatParam();
    const auto ref = BE::model::Ref<BE::IComponentParam>(param);
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(none, WriteContext(), ref, {}), 1);
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), {}, {}), 1);
    auto unset = WriteContext();
    unset->ticksPerFrame = -5;
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, unset, ref, {}), 1);
    EXPECT_TRUE(param->floatKeys.empty());
    EXPECT_EQ(unset->warnings, std::set<std::u16string>{kNoFrameRateWarning});

    auto boolParam = FloatParam();
    boolParam->valueType = BE::kTypeCode_Bool;
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(boolParam), {}), 1);
    EXPECT_TRUE(boolParam->boolKeys.empty());

    // This switch belongs to no object of the test, so it has to be turned off again or later
    // tests would run without an executor. The answer 2 sets this case apart from the other
    // refusals.
    BE::testing::SetExecutorMissing(true);
    EXPECT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), ref, {}), 2);
    BE::testing::SetExecutorMissing(false);
    EXPECT_TRUE(param->floatKeys.empty());
}

TEST(KeyframeLanes, RoundTripKeepsKeysCodesAndCurve) {
    const int64_t f = kTicksPerFrame;
    // With base 0 the codes 0, 4, 0 return unchanged. With base 5 the codes 5, 4, 5 come back as
    // 0, 4, 0.
    for (const int32_t base : {0, 5}) {
        SCOPED_TRACE(base);
        const std::vector<MF::Keyframe<float>> keys = {FloatKey(0, base, 0.1f), FloatKey(3 * f, 4, 0.2f), FloatKey(9 * f, base, 0.3f)};
        auto readContext = ReadContext();
        MemoryLane lane;
        tbses::IEditLane* edit = &lane;
        ASSERT_EQ(tbs::project::CopyFloatKeyframesToLane(MF::KeyframeRange<float>(keys), readContext, edit, {}), 0);
        // A hold key among code-5 keys is not every key at code 5: the curve is dropped, with the warning.
        EXPECT_EQ(readContext->warnings.size(), base == 5 ? 1u : 0u);
        auto param = FloatParam();
        tbses::IQueryLane* query = &lane;
        ASSERT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(param), {}), 0);
        // Fatal on a mismatch, because the loop below indexes floatKeys with positions taken from
        // keys.
        ASSERT_EQ(param->floatKeys.size(), keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            EXPECT_EQ(param->floatKeys[i].time, keys[i].time);
            EXPECT_FLOAT_EQ(float(param->floatKeys[i].value), keys[i].value);
            EXPECT_EQ(param->floatKeys[i].interpolation, keys[i].interpolation == 4 ? 4u : 0u);
        }
    }
    // Every key at code 5 survives as the curve flag.
    auto readContext = ReadContext();
    MemoryLane lane;
    tbses::IEditLane* edit = &lane;
    ASSERT_EQ(tbs::project::CopyFloatKeyframesToLane(MF::KeyframeRange<float>({FloatKey(0, 5, 1), FloatKey(f, 5, 2)}), readContext,
                                                     edit, {}),
              0);
    auto param = FloatParam();
    tbses::IQueryLane* query = &lane;
    ASSERT_EQ(tbs::project::BuildFloatKeyframesFromLane(query, WriteContext(), BE::model::Ref<BE::IComponentParam>(param), {}), 0);
    EXPECT_EQ(KeysOf(*param), (std::vector<ParamKeyframe>{{TickTime(0), 1, 5}, {TickTime(f), 2, 5}}));
}

}  // namespace
