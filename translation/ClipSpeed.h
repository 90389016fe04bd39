#pragma once

#include <boost/intrusive_ptr.hpp>
#include <tbs/project/TranslationContext.h>

#include "be/Sequence.h"
#include "qelcore/InterfaceRef.h"
#include "tbsdk/InterfacePtr.h"
#include "tbses/Session.h"

// A back-end clip's speed as the session clip's stretch. The session plays forwards only and
// stretches within 12.5 % to 800 % of the clip's length.
namespace tbs::project {

inline constexpr double kMinimumStretchRatio = 0.125;
inline constexpr double kMaximumStretchRatio = 8.0;

/// @0 the clip's name.
inline constexpr const char* kReversedPlaybackRevertedWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/ReversedPlaybackReverted=Reverse speed for clip @0 ignored.";
/// @0 the clip's name, @1 the limit in percent.
inline constexpr const char* kMinimumStretchRatioWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/MinimumStretchRatio=Clip Stretch for Clip @0 has been set to the "
    "minimum value of @1%.";
inline constexpr const char* kMaximumStretchRatioWarningKey =
    "$$$/KdProjNative/Translation/ClipTranslation/MaximumStretchRatio=Clip Stretch for Clip @0 has been set to the "
    "maximum value of @1%.";

/// Sets the stretch (mode 1, ratio 1 / speed within the limits, with a warning at a limit)
/// for a positive speed other than 1; a reversed clip plays forwards with a warning. 1 when
/// the item, its clip or the stretch is missing (nothing changed), otherwise 0.
int TranslateClipSpeed(const InterfaceRef<BE::IClipTrackItem>& item,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditStretch>& stretch);
/// TranslateClipSpeed with the item's clip and child clip read already.
int TranslateClipSpeed(const InterfaceRef<BE::IClipTrackItem>& item, const InterfaceRef<BE::IClip>& clip,
                       const InterfaceRef<BE::IChildClip>& childClip,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditStretch>& stretch);

}  // namespace tbs::project
