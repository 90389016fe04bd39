/*
 * Carries panning both ways between a back-end panner component and the effect id, static
 * parameter 0 and lane of a session audio component. Reading and writing share one path: the
 * panner's class name gives the effect id, SelectPannerParam decides whether there is a parameter
 * to carry, and the shared float helpers move it with the conversions defined here. Static values
 * and lane keys use different scales, so each direction passes a pair of converters. For 5.1
 * panners the effect id is read but no parameters are, and reading may add a warning.
 */
#include <tbs/project/PannerTranslation.h>

#include <cmath>

#include "be/Properties.h"
#include "frame/StaticConstants.h"
#include "qelcore/Localizer.h"
#include "translation/BackendAccess.h"
#include "translation/ComponentChains.h"

namespace tbs::project {

namespace {

using qelcore::classref::Query;
using qelcore::classref::UnknownBase;

/// The parameters at which a 5.1 panner loses nothing; empty for other classes.
std::vector<float> SurroundDefaults(const InterfaceRef<BE::IComponent>& component) {
    // An empty list also covers a component that cannot tell its class, so the caller needs no
    // separate failure path.
    const auto serializeable = Query<BE::ISerializeable>(component);
    if (serializeable.IsEmpty()) return {};
    const auto className = serializeable->GetClassID();
    if (className == constants::kStereoTo51PanProcessor)
        return {constants::kStereoTo51PanDefaults.begin(), constants::kStereoTo51PanDefaults.end()};
    if (className == constants::kMonoTo51PanProcessor)
        return {constants::kMonoTo51PanDefaults.begin(), constants::kMonoTo51PanDefaults.end()};
    return {};
}

}  // namespace

// Reading stores an empty answer as the effect id, while writing fails on it, because it cannot
// equal the session's non-empty id.
qelcore::UTF16String GetPannerEffectID(const qelcore::utility::ImmutableString& className) {
    for (const auto& processor : constants::kPanProcessors)
        if (processor.className == className) return processor.effectId;
    return {};
}

// A back-end 0.75 becomes (0.75 - 0.5) × 200 = 50 percent.
float PanValueToPercent(const MF::Keyframe<float>& key) { return (key.value - 0.5f) * 200.0f; }

float PanKeyValueToLane(const MF::Keyframe<float>& key) { return 1.0f - key.value; }

// Inverse of PanValueToPercent: 50 percent gives 50 / 200 + 0.5 = 0.75.
MF::ParamValue<float> MakePanParamValue(float value) { return MF::ParamValue<float>(value / 200.0f + 0.5f); }

// The mirroring is its own inverse, so a lane value of 0.25 returns to the back end as 0.75.
MF::Keyframe<float> MakePanKeyframe(float value) {
    MF::Keyframe<float> key;
    key.value = 1.0f - value;
    return key;
}

// True means the caller goes on with the two indices, which are both 0 on every path. False means
// there is nothing more to carry, which callers report as success.
bool SelectPannerParam(const qelcore::UTF16String& effectId, const InterfaceRef<BE::IComponent>& component,
                       const SurroundPannerHandler& surround, const boost::intrusive_ptr<TranslationContext>& context,
                       uint64_t& paramIndex, uint32_t& sessionParamIndex) {
    paramIndex = 0;
    sessionParamIndex = 0;
    if (effectId == constants::kStereoPanner) return true;
    // The handler must be non-empty for a 5.1 panner to stop here; with an empty one, control
    // falls through to the last test.
    if (surround && (effectId == constants::kStereoTo51Panner || effectId == constants::kMonoTo51Panner)) {
        surround(component, context);
        return false;
    }
    return effectId != constants::kOutputComponent;
}

void CheckSurroundPannerDefaults(const InterfaceRef<BE::IComponent>& component,
                                 const boost::intrusive_ptr<TranslationContext>& context) {
    if (component.IsEmpty()) return;
    const std::vector<float> defaults = SurroundDefaults(component);
    // Keeps the index below valid for both lists, and ends the check for other classes that have
    // parameters, since their defaults are empty.
    if (component->GetParamCount() != defaults.size()) return;
    for (size_t index = 0; index < defaults.size(); ++index) {
        const auto param = component->GetParamAt(index);
        if (param.IsEmpty() || !param->HasCurrentValueHandle()) continue;
        MF::Keyframe<float> current;
        param->GetCurrentValue(current);
        // The comparison is exact, and a parameter that varies over time counts as a loss even
        // when its current value is the default. The return limits the warning to one per panner.
        if (!param->IsConstant() || current.value != defaults[index]) {
            if (context) context->AddWarning(qelcore::config::Localizer::Get(kPanningNotSupportedWarningKey));
            return;
        }
    }
}

void IgnoreSurroundPanner(const InterfaceRef<BE::IComponent>&, const boost::intrusive_ptr<TranslationContext>&) {}

int ReadPannerComponent(const InterfaceRef<UnknownBase>& panner, const boost::intrusive_ptr<ReadTranslationContext>& context,
                        tbses::IEditAudioComponent* target) {
    if (panner.IsEmpty() || !target) return 1;
    const auto serializeable = Query<BE::ISerializeable>(panner);
    const auto component = Query<BE::IComponent>(panner);
    if (serializeable.IsEmpty() || component.IsEmpty()) return 1;

    const qelcore::UTF16String effectId = GetPannerEffectID(serializeable->GetClassID());
    // Set before the parameter is chosen, so a 5.1 panner keeps its id in the session although its
    // values are not carried.
    target->SetEffectId(effectId.c_str());
    uint64_t paramIndex = 0;
    uint32_t sessionParamIndex = 0;
    if (!SelectPannerParam(effectId, component, CheckSurroundPannerDefaults, context, paramIndex, sessionParamIndex))
        return 0;
    if (component->GetParamCount() == 0) return 1;
    return TranslateFloatParamToLane(component->GetParamAt(paramIndex), sessionParamIndex, context, target,
                                     PanValueToPercent, PanKeyValueToLane);
}

int WritePannerComponent(tbses::IQueryAudioComponent* component, const boost::intrusive_ptr<WriteTranslationContext>& context,
                         InterfaceRef<UnknownBase> panner) {
    if (!component || panner.IsEmpty()) return 1;
    const auto serializeable = Query<BE::ISerializeable>(panner);
    const auto backEndComponent = Query<BE::IComponent>(panner);
    const qelcore::UTF16String sessionEffectId = ToWString(tbsdk::InterfacePtr<tbses::IQueryString>(component->GetEffectId()));
    // A session component without an effect has nothing to write, which is success even if the
    // panner lacks the interfaces tested next.
    if (sessionEffectId.empty()) return 0;
    if (serializeable.IsEmpty() || backEndComponent.IsEmpty()) return 1;
    // The existing back-end panner is not replaced: its class must already match the session's
    // effect, or nothing is written.
    if (GetPannerEffectID(serializeable->GetClassID()) != sessionEffectId) return 1;

    uint64_t paramIndex = 0;
    uint32_t sessionParamIndex = 0;
    if (!SelectPannerParam(sessionEffectId, backEndComponent, IgnoreSurroundPanner, context, paramIndex, sessionParamIndex))
        return 0;
    const auto param = backEndComponent->GetParamAt(paramIndex);
    if (param.IsEmpty()) return 1;
    return WriteParamKeyframes(component, sessionParamIndex, context, param, MakePanParamValue, MakePanKeyframe);
}

// The answer tells only whether the percent lies in -100 to 100. The value is stored unclamped
// either way, and a null target still gets the answer.
bool SetStereoPanner(tbses::IEditAudioComponent* target, float percent) {
    if (target) {
        target->SetEffectId(constants::kStereoPanner.c_str());
        target->SetParameter(0, percent);
    }
    return std::fabs(percent) <= 100.0f;
}

}  // namespace tbs::project
