#pragma once

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "mf/Keyframe.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "tbses/Session.h"

// Volume levels between the back end's volume components and the session. A back-end level
// is a linear gain divided by 10^0.75 (+15 dB), so unity gain is stored as 10^-0.75. Static
// values cross unmapped; keyframe values go through the context's gain mapping.
namespace tbs::project {

/// The level scale 10^0.75 as the float the conversions use.
TBS_API float GetVolumeLevelScale();
/// The level of unity gain, 10^-0.75 as a float (the stand-in back end's default level).
TBS_API float GetUnityVolumeLevel();

/// The Amplify effect's gain range in dB.
inline constexpr float kAmplifyMinGainDB = -96.0f;
inline constexpr float kAmplifyMaxGainDB = 48.0f;
inline constexpr float kAmplifyGainRangeDB = kAmplifyMaxGainDB - kAmplifyMinGainDB;
/// Gains below this are taken as this before the logarithm (-300 dB).
inline constexpr float kAmplifyMinLinearGain = 1.0e-15f;
/// The Amplify target parameters a volume component's level is written to (2 to 32).
inline constexpr uint32_t kAmplifyFirstGainParam = 2;
inline constexpr uint32_t kAmplifyLastGainParam = 32;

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
TBS_API float VolumeLevelToGain(const boost::intrusive_ptr<TranslationContext>& context, const MF::Keyframe<float>& key);
/// The context's gain mapping of scale × value, or scale × value without a mapping (or a
/// context); for keyframe values on the read side.
TBS_API float MapScaledKeyValue(float scale, const boost::intrusive_ptr<TranslationContext>& context,
                                const MF::Keyframe<float>& key);
/// value / 10^0.75: a linear gain as a back-end level; for static levels on the write side.
TBS_API MF::ParamValue<float> MakeVolumeLevelParamValue(float value, const boost::intrusive_ptr<TranslationContext>& context);
/// A new key (every other field zero) holding the context's mapping of the value (the value
/// itself without a mapping), divided by scale unless scale is 0: the inverse of
/// MapScaledKeyValue.
TBS_API MF::Keyframe<float> MakeMappedKeyframe(float value, float scale,
                                               const boost::intrusive_ptr<TranslationContext>& context);
/// The key's level as the Amplify effect's normalised gain: 0.0 at -96 dB, 1.0 at +48 dB.
/// A gain outside the range is clamped and adds the gain-limit warning to the context.
TBS_API float GainToAmplifyLaneValue(const MF::Keyframe<float>& key, const boost::intrusive_ptr<TranslationContext>& context);

/// The volume component's level (parameter 1) onto the target's parameter 0: the static value
/// as a gain, keys through the gain mapping. 1 when an input is missing; 0 without reading
/// anything when the component is bypassed; else the parameter copy's result.
TBS_API int ReadVolumeLevelKeyframes(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                     const boost::intrusive_ptr<ReadTranslationContext>& context,
                                     tbses::IEditAudioComponent* target);
/// The session component's parameter 0 into the volume component's level (parameter 1): the
/// static value as a level, lane keys through the inverse gain mapping. 1 when an input is
/// missing, else the write's result.
TBS_API int WriteVolumeLevelKeyframes(tbses::IQueryAudioComponent* component,
                                      const boost::intrusive_ptr<WriteTranslationContext>& context,
                                      qelcore::classref::InterfaceRef<BE::IComponent> backEndComponent);

/// A volume component as the Amplify effect: warns, sets the effect id and, for a component
/// with a level, parameter 1 to 1.0 and the level as a normalised gain onto parameters 2 to
/// 32. 1 when an input is missing; else the OR of the 31 copies (0 without a level).
TBS_API int ReadVolumeAsAmplify(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbses::IEditAudioComponent* target);
/// A channel volume component as the Amplify effect: warns, sets the effect id, channel level
/// i (parameter i) onto parameter i + 1 as a normalised gain, and parameter 1 to 0.0. 1 when
/// an input is missing; else the OR of the copies.
TBS_API int ReadChannelVolumeAsAmplify(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                                       tbses::IEditAudioComponent* target);

}  // namespace tbs::project
