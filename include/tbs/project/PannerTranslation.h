#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include <boost/intrusive_ptr.hpp>
#include <tbs/Export.h>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "mf/Keyframe.h"
#include "qelcore/ImmutableString.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/StringConversion.h"
#include "tbses/Session.h"

// Panning between a back-end panner and the session's panner effect. The back end holds a pan
// from 0.0 to 1.0 (0.5 centred); the session's static pan is in percent from -100 to +100 and
// its pan lane holds 1 - x for a back-end value x. 5.1 panners are not carried; the loss is
// reported once when they are away from their defaults.
namespace tbs::project {

inline constexpr const char* kPanningNotSupportedWarningKey =
    "$$$/KdProjNative/Translation/PannerComponentTranslation/PanningNotSupportedWarning=5.1 panning information lost.";

/// What is done with a 5.1 panner that is not carried: given its component and the context.
using SurroundPannerHandler =
    std::function<void(const qelcore::classref::InterfaceRef<BE::IComponent>&, const boost::intrusive_ptr<TranslationContext>&)>;

/// The session panner effect id of a pan-processor class name; empty for a name that is none
/// of the fourteen known ones.
TBS_API qelcore::UTF16String GetPannerEffectID(const qelcore::utility::ImmutableString& className);

/// (value - 0.5) × 200: the static pan in percent.
TBS_API float PanValueToPercent(const MF::Keyframe<float>& key);
/// 1 - value: the lane value of a pan key.
TBS_API float PanKeyValueToLane(const MF::Keyframe<float>& key);
/// value / 200 + 0.5: a static pan in percent as a back-end value.
TBS_API MF::ParamValue<float> MakePanParamValue(float value);
/// A new key (every other field zero) holding 1 - value.
TBS_API MF::Keyframe<float> MakePanKeyframe(float value);

/// Whether the pan parameter of a panner with this effect id is carried (parameter 0 onto
/// session parameter 0; both outputs are set to 0). A 5.1 panner is handed to `surround`
/// (when set) and not carried; the output panner is not carried.
TBS_API bool SelectPannerParam(const qelcore::UTF16String& effectId,
                               const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                               const SurroundPannerHandler& surround, const boost::intrusive_ptr<TranslationContext>& context,
                               uint64_t& paramIndex, uint32_t& sessionParamIndex);
/// Adds the 5.1 warning when a 5.1 panner with its four parameters has one that varies over
/// time or differs from the panner's defaults. Other panners are left alone.
TBS_API void CheckSurroundPannerDefaults(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                         const boost::intrusive_ptr<TranslationContext>& context);
/// The write side's 5.1 handler: does nothing.
TBS_API void IgnoreSurroundPanner(const qelcore::classref::InterfaceRef<BE::IComponent>& component,
                                  const boost::intrusive_ptr<TranslationContext>& context);

/// The panner onto the session panner: its effect id (also when empty) and, when carried, its
/// pan (static value in percent, keys as lane values). 1 when an input or the panner's
/// BE::ISerializeable or BE::IComponent is missing, or a carried panner has no parameter; 0
/// when nothing is carried; else the parameter copy's result.
TBS_API int ReadPannerComponent(const qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase>& panner,
                                const boost::intrusive_ptr<ReadTranslationContext>& context,
                                tbses::IEditAudioComponent* target);
/// The session panner's pan back into a panner of the same effect id. 0 when the session
/// panner has no effect id or nothing is carried; 1 when an input or interface is missing, the
/// effect ids differ (nothing written) or the panner has no parameter; else the write's result.
TBS_API int WritePannerComponent(tbses::IQueryAudioComponent* component,
                                 const boost::intrusive_ptr<WriteTranslationContext>& context,
                                 qelcore::classref::InterfaceRef<qelcore::classref::UnknownBase> panner);
/// Makes the target a stereo panner at `percent` (written unchanged). Answers whether the pan
/// lies within -100 to +100 (false for NaN), with or without a target.
TBS_API bool SetStereoPanner(tbses::IEditAudioComponent* target, float percent);

}  // namespace tbs::project
