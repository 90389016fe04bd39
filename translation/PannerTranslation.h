#pragma once

#include <cstddef>

#include "mf/Keyframe.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/StringConversion.h"

// Panning between a back-end panner and the session's panner effect. The back end holds a pan
// from 0.0 to 1.0 (0.5 centred); the session's static pan is in percent from -100 to +100 and
// its pan lane holds 1 - x for a back-end value x.
namespace tbs::project {

inline constexpr const char* kPanningNotSupportedWarningKey =
    "$$$/KdProjNative/Translation/PannerComponentTranslation/PanningNotSupportedWarning=5.1 panning information lost.";

/// The session panner effect id of a pan-processor class name; empty for a name that is none
/// of the fourteen known ones.
qelcore::UTF16String GetPannerEffectID(const qelcore::utility::ImmutableString& className);

/// (value - 0.5) × 200: the static pan in percent.
float PanValueToPercent(const MF::Keyframe<float>& key);
/// 1 - value: the lane value of a pan key.
float PanKeyValueToLane(const MF::Keyframe<float>& key);
/// A new key (every other field zero) holding 1 - value.
MF::Keyframe<float> MakePanKeyframe(float value);

}  // namespace tbs::project
