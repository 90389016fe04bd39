/*
 * Moves single parameters between back-end components, sends and clips and their session
 * counterparts, as static values and as lane keys. Most functions check their objects, pick a
 * parameter index on each side and hand the rest to the shared lane helpers with a converter that
 * fits the value. Results are 0 for success and nonzero for failure, and a missing object gives 1.
 * The context supplies the frame duration for key times and is handed on to the mapping of key
 * values.
 */
#include <tbs/project/ParamTranslation.h>
#include <tbs/project/VolumeTranslation.h>

#include "be/ComponentEditing.h"
#include "frame/StaticConstants.h"
#include "qelcore/PropList.h"
#include "qelcore/Serialization.h"
#include "tbses/AdjustmentsProvider.h"
#include "translation/BackendAccess.h"
#include "translation/ComponentChains.h"

namespace tbs::project {

namespace {

using qelcore::classref::Query;

// These indices count the back end's parameters. A session send has them the other way round, with
// the switch at 0 and the level at 1, whereas an audio component keeps the same order.
constexpr size_t kLevelParam = 0;
constexpr size_t kSwitchParam = 1;

// The lambda holds its own reference to the context, so the converter stays valid however long the
// callee keeps it. The factor 1.0 leaves the scaling to the context's mapping alone.
FloatKeyConverter UnscaledKeyMapping(const boost::intrusive_ptr<ReadTranslationContext>& context) {
    return [context](const MF::Keyframe<float>& key) { return MapScaledKeyValue(1.0f, context, key); };
}

/// The send's switch keys onto the lane: hold keys of 1.0 (true) and 0.0, no curve flag.
int CopySwitchKeys(const InterfaceRef<BE::IComponentParam>& param, const boost::intrusive_ptr<ReadTranslationContext>& context,
                   tbses::IEditSendParameters* target) {
    const tbsdk::InterfacePtr<tbses::IEditLane> lane(target->GetParameterLane(kLevelParam));
    // A send without this lane is no failure, since the static switch value has already been set
    // by the caller.
    if (!lane) return 0;
    // The frame rate must pass before any key is placed, because each key time is converted to
    // frames with ticksPerFrame.
    if (!context || !CheckFrameRate(*context)) return 1;
    MF::KeyframeRange<bool, MF::Keyframe<bool>> range;
    param->GetKeyframes(kKeyframeWindowStart, kKeyframeWindowEnd, range);
    const qelmediatypes::TickTime frameDuration(context->ticksPerFrame);
    for (const MF::Keyframe<bool>& key : range)
        lane->AddKey(key.value ? 1.0f : 0.0f, key.time.ToFrame64(frameDuration), true, false);
    return 0;
}

}  // namespace

// Turns a switch that is true when off into a level that is 1.0 when on: true gives 0.0, false
// gives 1.0.
float InvertedBoolKeyValue(const MF::Keyframe<bool>& key) { return key.value ? 0.0f : 1.0f; }

// The context is unused; the value passes through unchanged.
MF::ParamValue<float> MakeFloatParamValue(float value, const boost::intrusive_ptr<TranslationContext>&) {
    return MF::ParamValue<float>(value);
}

int ReadFloatParamToLane(const ComponentRef& object, const boost::intrusive_ptr<ReadTranslationContext>& context,
                         tbses::IEditAudioComponent* target) {
    const auto& component = object.Get();
    if (component.IsEmpty() || !target) return 1;
    return TranslateFloatParamToLane(component->GetParamAt(kLevelParam), 0, context, target, {},
                                     UnscaledKeyMapping(context));
}

int CopyBoolParamKeyframes(const ComponentRef& object, const boost::intrusive_ptr<ReadTranslationContext>& context,
                           tbses::IEditAudioComponent* target) {
    const auto& component = object.Get();
    if (component.IsEmpty() || !target) return 1;
    return TranslateBoolParamToLane(component->GetParamAt(kSwitchParam), 1, context, target, {}, InvertedBoolKeyValue);
}

int ReadBoolParamToLane(const ComponentRef& send, const boost::intrusive_ptr<ReadTranslationContext>& context,
                        tbses::IEditSend* sessionSend) {
    const auto& component = send.Get();
    if (component.IsEmpty() || !sessionSend) return 1;
    const tbsdk::InterfacePtr<tbses::IEditSendParameters> target(sessionSend->GetParameters());
    if (!target) return 1;
    // A failure here does not stop the switch from being read; the result is kept and merged with
    // that of the switch keys.
    int result = TranslateFloatParamToLane(component->GetParamAt(kLevelParam), 1, context, target.Get(), {},
                                           UnscaledKeyMapping(context));
    const auto switchParam = component->GetParamAt(kSwitchParam);
    // Without a switch parameter the send keeps its enabled state, and the level's result is the
    // answer.
    if (switchParam.IsEmpty()) return result;
    MF::Keyframe<bool> current;
    switchParam->GetCurrentValue(current);
    // A switch of true means off: parameter 0 becomes 0.0 and the send is disabled. False gives
    // 1.0 and an enabled send.
    target->SetParameter(0, current.value ? 0.0f : 1.0f);
    // The block's flag was set when the send was made; the switch is the send's own.
    sessionSend->SetEnabled(!current.value);
    // The static value above is set in either case; keys are added only when the switch changes
    // over time. The bitwise or keeps an earlier failure, so 1 | 0 stays 1.
    if (!switchParam->IsConstant()) result |= CopySwitchKeys(switchParam, context, target.Get());
    return result;
}

// The state comes from the track item itself, not from a component parameter, so it is a single
// static value without keys.
int CopyBoolParamAsFloat(const InterfaceRef<BE::IClipTrackItem>& item, tbses::IEditAudioComponent* target) {
    if (item.IsEmpty() || !target) return 1;
    target->SetParameter(1, item->IsEnabled() ? 1.0f : 0.0f);
    return 0;
}

int ReadParamStaticValue(float value, const boost::intrusive_ptr<ReadTranslationContext>&, tbses::IEditAudioComponent* target) {
    if (!target) return 1;
    target->SetParameter(1, value);
    return 0;
}

int CopyAdjustmentsProperty(const InterfaceRef<BE::IComponent>& component,
                            const boost::intrusive_ptr<ReadTranslationContext>& context, tbses::IEditAdjustments* target) {
    if (component.IsEmpty() || !target) return 1;
    qelcore::proplist::PropList list;
    int result = 0;
    // When the component has another id, or there is no context or provider, the list stays empty,
    // the result is 0 and the target's text is left alone.
    if (component->HasID(constants::kAdjustmentsModeID) && context && context->adjustmentsProvider)
        result = context->adjustmentsProvider->FillAdjustmentsProperty(
            component, context, list.AddSubList(constants::kBasicAdjustmentsProperty));
    // Text from a failed fill is never stored; the provider's result goes back to the caller
    // instead.
    if (!list.IsEmpty() && result == 0) {
        const auto text = qelcore::serialization::GetJSONString(
            qelcore::serialization::JSONConvert<qelcore::proplist::PropList>::ToJSON(list), false);
        target->SetText(text.c_str());
    }
    return result;
}

int WriteFloatParamFromLane(tbses::IQueryAudioComponent* component,
                            const boost::intrusive_ptr<WriteTranslationContext>& context, ComponentRef object) {
    const auto& backEnd = object.Get();
    if (!component || backEnd.IsEmpty()) return 1;
    FloatKeyFactory keyFactory;
    const tbsdk::InterfacePtr<tbses::IQueryLane> lane(component->GetParameterLane(0));
    // The key factory stays empty unless the lane holds at least one key, so a component without
    // automation passes only the static conversion.
    if (lane && lane->GetKeyCount() > 0)
        keyFactory = [context](float value) { return MakeMappedKeyframe(value, 1.0f, context); };
    return WriteParamKeyframes(
        component, 0, context, backEnd->GetParamAt(kLevelParam),
        [context](float value) { return MakeFloatParamValue(value, context); }, keyFactory);
}

int WriteBoolParamValue(tbses::IQueryAudioComponent* component, ComponentRef object) {
    const auto& backEnd = object.Get();
    if (!component || backEnd.IsEmpty()) return 1;
    const auto param = backEnd->GetParamAt(kSwitchParam);
    // The value is set through the editor interface, and a parameter that does not offer it gives
    // 1.
    const auto editor = Query<BE::IComponentParamEditor>(param);
    if (editor.IsEmpty()) return 1;
    float value = 0.0f;
    component->GetParameter(1, value);
    // A parameter of the other type refuses the value: that is no success.
    return editor->SetValue(MF::ParamValue<bool>(value > 0.5f), true) < 0 ? 1 : 0;
}

int WriteParamStaticValue(tbses::IQueryAudioComponent* component, const InterfaceRef<BE::IAudioClip>& clip) {
    if (!component || clip.IsEmpty()) return 1;
    float value = 0.0f;
    // A component that does not supply parameter 1 leaves the clip's gain as it is, and that
    // counts as success.
    if (!component->GetParameter(1, value)) return 0;
    // The gain is changed by an action run on the clip's own executor rather than by a direct
    // setter.
    return ExecuteAction(clip->CreateSetGainAction(value), Query<BE::IExecutor>(clip));
}

}  // namespace tbs::project
