/*
 * Carries volume levels between back-end components and session lanes in both directions. Plain
 * volume keeps its level, rescaled by 10^0.75, with keyframes also passing through the context's
 * gain mapping. Custom and channel volume become an Amplify effect on the read side, where each
 * level is turned into dB, limited and normalised. The small value functions do the arithmetic,
 * and the component functions wrap them as converters for the shared lane and keyframe helpers.
 */
#include <tbs/project/VolumeTranslation.h>

#include <cmath>

#include "frame/StaticConstants.h"
#include "qelaudiofilters/AudioFilterIDs.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"
#include "translation/ComponentChains.h"

namespace tbs::project {

namespace {

/// Parameter 1 of a built-in volume component holds its level.
constexpr size_t kVolumeLevelParam = 1;
// Set to 1 when one level drives all the gain lanes and to 0 when each channel brings its own.
constexpr uint32_t kAmplifyKindParam = 1;

// The converter holds its own reference to the context, unlike the lambdas in
// ReadVolumeLevelKeyframes.
FloatKeyConverter AmplifyConverter(const boost::intrusive_ptr<ReadTranslationContext>& context) {
    return [context](const MF::Keyframe<float>& key) { return GainToAmplifyLaneValue(key, context); };
}

}  // namespace

// About 5.623, so a stored level of about 0.178 is a gain of 1.
float GetVolumeLevelScale() { return static_cast<float>(constants::kGainFactor10Pow075); }

float GetUnityVolumeLevel() { return static_cast<float>(1.0 / constants::kGainFactor10Pow075); }

float VolumeLevelToGain(const boost::intrusive_ptr<TranslationContext>&, const MF::Keyframe<float>& key) {
    return GetVolumeLevelScale() * key.value;
}

// The scale is applied before the mapping, so the mapping sees a linear gain and not a stored
// level.
float MapScaledKeyValue(float scale, const boost::intrusive_ptr<TranslationContext>& context,
                        const MF::Keyframe<float>& key) {
    const float scaled = scale * key.value;
    return context && context->gainMapping ? context->gainMapping(scaled) : scaled;
}

// Undoes VolumeLevelToGain for a static value: a gain of 1 becomes about 0.178.
MF::ParamValue<float> MakeVolumeLevelParamValue(float value, const boost::intrusive_ptr<TranslationContext>&) {
    return MF::ParamValue<float>(value / GetVolumeLevelScale());
}

MF::Keyframe<float> MakeMappedKeyframe(float value, float scale, const boost::intrusive_ptr<TranslationContext>& context) {
    MF::Keyframe<float> key;
    const float mapped = context && context->gainMapping ? context->gainMapping(value) : value;
    // A scale of 0 means no scaling and must not reach the division.
    key.value = scale != 0.0f ? mapped / scale : mapped;
    return key;
}

// Goes from level to linear gain, then to dB, then to a position in the 144 dB range. A level of
// about 0.178 is gain 1, so 0 dB, and (0 + 96) / 144 gives about 0.667. A level of 0 is raised to
// 1e-15, which is -300 dB, and ends at 0.0 with the warning added.
float GainToAmplifyLaneValue(const MF::Keyframe<float>& key, const boost::intrusive_ptr<TranslationContext>& context) {
    float gain = GetVolumeLevelScale() * key.value;
    // Also catches NaN, which would otherwise pass both limits below.
    if (!(gain >= kAmplifyMinLinearGain)) gain = kAmplifyMinLinearGain;
    float dB = 20.0f * std::log10(gain);
    if (dB > kAmplifyMaxGainDB || dB < kAmplifyMinGainDB) {
        if (context)
            context->AddWarning(qelcore::config::LocalizeAndReplace(
                kMaxAmplifyGainReachedWarningKey, qelcore::string::NumberToString(dB, 1, 2, 0, 31),
                constants::kGainLimitTextMinus96, constants::kGainLimitText48));
        // Only values outside the range get here, so whatever is not above the maximum is below
        // the minimum.
        dB = dB > kAmplifyMaxGainDB ? kAmplifyMaxGainDB : kAmplifyMinGainDB;
    }
    return (dB - kAmplifyMinGainDB) / kAmplifyGainRangeDB;
}

int ReadVolumeLevelKeyframes(const InterfaceRef<BE::IComponent>& component,
                             const boost::intrusive_ptr<ReadTranslationContext>& context,
                             tbses::IEditAudioComponent* target) {
    if (component.IsEmpty() || !target) return 1;
    // A bypassed component counts as done: the answer is 0 and the target is left untouched.
    if (IsComponentBypassed(component)) return 0;
    const float scale = GetVolumeLevelScale();
    // The converters live only for this call: they hold the caller's context by reference.
    return TranslateFloatParamToLane(
        component->GetParamAt(kVolumeLevelParam), 0, context, target,
        [&context](const MF::Keyframe<float>& key) { return VolumeLevelToGain(context, key); },
        [&context, scale](const MF::Keyframe<float>& key) { return MapScaledKeyValue(scale, context, key); });
}

int WriteVolumeLevelKeyframes(tbses::IQueryAudioComponent* component,
                              const boost::intrusive_ptr<WriteTranslationContext>& context,
                              InterfaceRef<BE::IComponent> backEndComponent) {
    if (!component || backEndComponent.IsEmpty()) return 1;
    FloatKeyFactory keyFactory;
    const tbsdk::InterfacePtr<tbses::IQueryLane> lane(component->GetParameterLane(0));
    // The key factory stays empty for a lane without keys, where just the static value converter
    // has work to do.
    if (lane && lane->GetKeyCount() > 0) {
        const float scale = GetVolumeLevelScale();
        keyFactory = [context, scale](float value) { return MakeMappedKeyframe(value, scale, context); };
    }
    return WriteParamKeyframes(
        component, 0, context, backEndComponent->GetParamAt(kVolumeLevelParam),
        [context](float value) { return MakeVolumeLevelParamValue(value, context); }, keyFactory);
}

int ReadVolumeAsAmplify(const InterfaceRef<BE::IComponent>& component,
                        const boost::intrusive_ptr<ReadTranslationContext>& context,
                        tbses::IEditAudioComponent* target) {
    if (component.IsEmpty() || !target) return 1;
    if (context) context->AddWarning(qelcore::config::Localizer::Get(kCustomVolumeConvertedToAmplifyWarningKey));
    target->SetEffectId(qelaudiofilters::kAmplifyID);
    // A component without a level parameter still becomes an Amplify effect, with none of its
    // parameters set here.
    if (component->GetParamCount() <= kVolumeLevelParam) return 0;
    target->SetParameter(kAmplifyKindParam, 1.0f);
    const auto converter = AmplifyConverter(context);
    const auto level = component->GetParamAt(kVolumeLevelParam);
    int result = 0;
    // The same level is written to every gain lane, with both bounds included. Results are
    // combined by OR, so a failing lane does not stop the others, and a non-zero answer may mix
    // several codes.
    for (uint32_t index = kAmplifyFirstGainParam; index <= kAmplifyLastGainParam; ++index)
        result |= TranslateFloatParamToLane(level, index, context, target, converter, converter);
    return result;
}

int ReadChannelVolumeAsAmplify(const InterfaceRef<BE::IComponent>& component,
                               const boost::intrusive_ptr<ReadTranslationContext>& context,
                               tbses::IEditAudioComponent* target) {
    if (component.IsEmpty() || !target) return 1;
    if (context) context->AddWarning(qelcore::config::Localizer::Get(kChannelVolumeConvertedToAmplifyWarningKey));
    target->SetEffectId(qelaudiofilters::kAmplifyID);
    const auto converter = AmplifyConverter(context);
    int result = 0;
    // Each channel's lane index is one above its parameter index, so parameter 2 goes to lane 3. A
    // failing channel does not stop the rest.
    for (size_t index = kFirstEffectParamIndex; index < component->GetParamCount(); ++index)
        result |= TranslateFloatParamToLane(component->GetParamAt(index), static_cast<uint32_t>(index + 1), context,
                                            target, converter, converter);
    target->SetParameter(kAmplifyKindParam, 0.0f);
    return result;
}

}  // namespace tbs::project
