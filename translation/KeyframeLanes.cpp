/*
 * Copies keyframes between back-end parameters and session lanes, converting times between ticks
 * and frames by the context's ticksPerFrame. Both directions refuse to start without a valid frame
 * rate. A lane has one curve switch for all its keys and a hold flag for each, so reading has to
 * condense the keys' interpolation codes into these, and writing expands them again.
 */
#include "translation/KeyframeLanes.h"

#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"

namespace tbs::project {

namespace {

using qelmediatypes::TickTime;

bool HasFrameRate(const TranslationContext& context) {
    return context.ticksPerFrame > 0 && context.ticksPerFrame != TickTime::kUnsetTicks;
}

template <typename T, typename Converter>
int CopyKeys(const MF::KeyframeRange<T, MF::Keyframe<T>>& range, const boost::intrusive_ptr<ReadTranslationContext>& context,
             tbses::IEditLane* lanePointer, const Converter& converter) {
    // The frame rate check comes last because it needs the context and adds a warning, which a
    // call with a missing lane or context should not cause.
    if (!lanePointer || !context || !CheckFrameRate(*context)) return 1;
    const auto lane = tbsdk::InterfacePtr<tbses::IEditLane>(lanePointer);
    const TickTime frameDuration(context->ticksPerFrame);
    bool allSupported = true;
    // An empty range starts as false, so a lane without keys is not marked as a curve.
    bool allCurve = !range.empty();
    for (const MF::Keyframe<T>& key : range) {
        const int64_t frame = key.time.ToFrame64(frameDuration);
        bool hold = false;
        // Such a key is written as a hold whatever its interpolation code says. It rules out a
        // curve lane but does not count as unsupported.
        if (key.GetValueType() == 12) {
            hold = true;
            allCurve = false;
        } else {
            const uint32_t code = key.interpolation;
            if (code != MF::kKeyframeInterpolation_Bezier) allCurve = false;
            if (code != MF::kKeyframeInterpolation_Linear && code != MF::kKeyframeInterpolation_Hold) allSupported = false;
            hold = code == MF::kKeyframeInterpolation_Hold;
        }
        const float value = converter ? converter(key) : static_cast<float>(key.value);
        lane->AddKey(value, frame, hold, false);
    }
    // All Bezier keys fit a curve lane and need no warning, and neither do linear and hold keys
    // mixed. One Bezier key among linear ones fits neither case: the warning is added and the lane
    // is not a curve.
    if (!allSupported && !allCurve) context->AddWarning(qelcore::config::Localizer::Get(kMissingKeyframeTypeWarningKey));
    lane->SetCurve(allCurve);
    return 0;
}

}  // namespace

bool CheckFrameRate(TranslationContext& context) {
    if (HasFrameRate(context)) return true;
    // Added on every failing call, so callers test their other inputs first.
    context.AddWarning(qelcore::config::Localizer::Get(kNoFrameRateWarningKey));
    return false;
}

int CopyFloatKeyframesToLane(const MF::KeyframeRange<float, MF::Keyframe<float>>& range,
                             const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditLane* const& lane,
                             const FloatKeyConverter& converter) {
    return CopyKeys(range, context, lane, converter);
}

int CopyBoolKeyframesToLane(const MF::KeyframeRange<bool, MF::Keyframe<bool>>& range,
                            const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditLane* const& lane,
                            const BoolKeyConverter& converter) {
    return CopyKeys(range, context, lane, converter);
}

int BuildFloatKeyframesFromLane(tbses::IQueryLane* const& lanePointer, const boost::intrusive_ptr<WriteTranslationContext>& context,
                                const InterfaceRef<BE::IComponentParam>& parameter, const FloatKeyFactory& factory) {
    const auto editor = InterfaceRef<BE::IComponentParamEditor>::QueryFrom(InterfaceRef<BE::IComponentParam>(parameter));
    if (!lanePointer || !editor || !context || !CheckFrameRate(*context)) return 1;
    const auto lane = tbsdk::InterfacePtr<tbses::IQueryLane>(lanePointer);
    const TickTime frameDuration(context->ticksPerFrame);
    // The lane's single switch sets the interpolation of every key that is not a hold.
    const uint32_t baseCode = lane->GetCurve() ? MF::kKeyframeInterpolation_Bezier : MF::kKeyframeInterpolation_Linear;
    int result = 0;
    for (uint32_t index = 0; index < lane->GetKeyCount(); ++index) {
        float value = 0;
        int64_t frame = 0;
        bool hold = false;
        bool second = false;
        // A key that cannot be read ends the copy; the keys added before it stay.
        if (!lane->GetKey(index, value, frame, hold, second)) break;
        MF::Keyframe<float> key;
        if (factory)
            key = factory(value);
        else
            key.value = value;
        // Interpolation and time are set after the factory has run, so they override whatever it
        // put there.
        key.interpolation = hold ? MF::kKeyframeInterpolation_Hold : baseCode;
        key.time = TickTime::FromFrames(frame, frameDuration);
        const auto action = editor->CreateAddKeyframeAction(key);
        // Each key is an action of its own, so a failed one is noted in the result and the next is
        // still tried.
        result |= ExecuteAction(action, qelcore::classref::Query<BE::IExecutor>(parameter));
    }
    return result;
}

}  // namespace tbs::project
