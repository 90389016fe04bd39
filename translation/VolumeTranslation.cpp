#include "translation/VolumeTranslation.h"

#include <cmath>

#include "frame/StaticConstants.h"
#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"

namespace tbs::project {

float GetVolumeLevelScale() { return static_cast<float>(constants::kGainFactor10Pow075); }

float VolumeLevelToGain(const boost::intrusive_ptr<TranslationContext>&, const MF::Keyframe<float>& key) {
    return GetVolumeLevelScale() * key.value;
}

float MapScaledKeyValue(float scale, const boost::intrusive_ptr<TranslationContext>& context,
                        const MF::Keyframe<float>& key) {
    const float scaled = scale * key.value;
    return context && context->gainMapping ? context->gainMapping(scaled) : scaled;
}

MF::Keyframe<float> MakeMappedKeyframe(float value, float scale, const boost::intrusive_ptr<TranslationContext>& context) {
    MF::Keyframe<float> key;
    const float mapped = context && context->gainMapping ? context->gainMapping(value) : value;
    key.value = scale != 0.0f ? mapped / scale : mapped;
    return key;
}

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
        dB = dB > kAmplifyMaxGainDB ? kAmplifyMaxGainDB : kAmplifyMinGainDB;
    }
    return (dB - kAmplifyMinGainDB) / kAmplifyGainRangeDB;
}

}  // namespace tbs::project
