#include "translation/PannerTranslation.h"

#include "frame/StaticConstants.h"

namespace tbs::project {

qelcore::UTF16String GetPannerEffectID(const qelcore::utility::ImmutableString& className) {
    for (const auto& processor : constants::kPanProcessors)
        if (processor.className == className) return processor.effectId;
    return {};
}

float PanValueToPercent(const MF::Keyframe<float>& key) { return (key.value - 0.5f) * 200.0f; }

float PanKeyValueToLane(const MF::Keyframe<float>& key) { return 1.0f - key.value; }

MF::Keyframe<float> MakePanKeyframe(float value) {
    MF::Keyframe<float> key;
    key.value = 1.0f - value;
    return key;
}

}  // namespace tbs::project
