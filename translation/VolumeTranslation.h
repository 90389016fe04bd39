#pragma once

#include <boost/intrusive_ptr.hpp>

#include <tbs/project/TranslationContext.h>

#include "mf/Keyframe.h"
#include "qelcore/StringConversion.h"

// Volume levels between the back end's volume components and the session. A back-end level
// is a linear gain divided by 10^0.75 (+15 dB), so unity gain is stored as 10^-0.75. Static
// values cross unmapped; keyframe values go through the context's gain mapping.
namespace tbs::project {

/// The level scale 10^0.75 as the float the conversions use.
float GetVolumeLevelScale();

/// The Amplify effect's gain range in dB.
inline constexpr float kAmplifyMinGainDB = -96.0f;
inline constexpr float kAmplifyMaxGainDB = 48.0f;
inline constexpr float kAmplifyGainRangeDB = kAmplifyMaxGainDB - kAmplifyMinGainDB;
/// Gains below this are taken as this before the logarithm (-300 dB).
inline constexpr float kAmplifyMinLinearGain = 1.0e-15f;

inline constexpr const char* kCustomVolumeConvertedToAmplifyWarningKey =
    "$$$/KdProjNative/Translation/VolumeComponentTranslation/WarningCustomVolumeConvertedToAmplify=The volume effect "
    "has been converted to ^{Amplify^} in the clip effects rack.";
inline constexpr const char* kChannelVolumeConvertedToAmplifyWarningKey =
    "$$$/KdProjNative/Translation/VolumeComponentTranslation/WarningChannelVolumeConvertedToAmplify=The channel "
    "volume effect has been converted to ^{Amplify^} in the clip effects rack.";
/// @0 the offending value, @1 the lower limit, @2 the upper limit.
inline constexpr const char* kMaxAmplifyGainReachedWarningKey =
    "$$$/KdProjNative/Translation/VolumeComponentTranslation/WarningMaxAmplifyGainReached=Some audio clips have "
    "channel volume gain values which exceed the minimum or maximum of Tembrel's ^{Amplify^} effect. They have been "
    "limited to match the ^{Amplify^} gain of @1 to @2 dB";

/// The key's level as a linear gain (10^0.75 × value); for static levels on the read side.
float VolumeLevelToGain(const boost::intrusive_ptr<TranslationContext>& context, const MF::Keyframe<float>& key);
/// The context's gain mapping of scale × value, or scale × value without a mapping (or a
/// context); for keyframe values on the read side.
float MapScaledKeyValue(float scale, const boost::intrusive_ptr<TranslationContext>& context,
                        const MF::Keyframe<float>& key);
/// A new key (every other field zero) holding the context's mapping of the value (the value
/// itself without a mapping), divided by scale unless scale is 0: the inverse of
/// MapScaledKeyValue.
MF::Keyframe<float> MakeMappedKeyframe(float value, float scale, const boost::intrusive_ptr<TranslationContext>& context);
/// The key's level as the Amplify effect's normalised gain: 0.0 at -96 dB, 1.0 at +48 dB.
/// A gain outside the range is clamped and adds the gain-limit warning to the context.
float GainToAmplifyLaneValue(const MF::Keyframe<float>& key, const boost::intrusive_ptr<TranslationContext>& context);

}  // namespace tbs::project
