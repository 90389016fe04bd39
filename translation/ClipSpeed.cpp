/*
 * Turns a back-end clip's speed into a session stretch ratio, the inverse of the speed held within
 * the session's limits. The shorter overload fetches the clip and child clip and hands them to the
 * longer one, which does the work and reports what it had to change as warnings in the context.
 */
#include "translation/ClipSpeed.h"

#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

namespace {

// Gives 12.5 for a ratio of 0.125, without a percent sign, since the warning texts add their own.
UTF16String PercentText(double ratio) { return qelcore::string::NumberToString(ratio * 100.0, 1, 1, 0); }

}  // namespace

int TranslateClipSpeed(const InterfaceRef<BE::IClipTrackItem>& item,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditStretch>& stretch) {
    const auto trackItem = qelcore::classref::Query<BE::ITrackItem>(item);
    // An empty item also gives an empty trackItem, so the call through item is never made on
    // nothing.
    const auto childClip = trackItem.IsEmpty() ? InterfaceRef<BE::IChildClip>() : item->GetChildClip();
    return TranslateClipSpeed(item, GetClip(trackItem), childClip, context, stretch);
}

int TranslateClipSpeed(const InterfaceRef<BE::IClipTrackItem>& item, const InterfaceRef<BE::IClip>& clip,
                       const InterfaceRef<BE::IChildClip>& childClip,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditStretch>& stretch) {
    if (item.IsEmpty() || clip.IsEmpty() || !stretch || !context) return 1;
    const double speed = clip->GetSpeed();
    // The warning needs the child clip for its name; the stretch below is worked out either way.
    if (clip->IsReversed() && !childClip.IsEmpty())
        context->AddWarning(qelcore::config::LocalizeAndReplace(kReversedPlaybackRevertedWarningKey, ClipNameOf(childClip)));
    // Also keeps zero out of the division; a speed that fails the test leaves mode and ratio
    // untouched.
    if (speed > 0.0 && speed != 1.0) {
        stretch->SetMode(1);
        double ratio = 1.0 / speed;
        // Speed 2 gives 0.5 and passes, speed 10 gives 0.1 and is raised to 0.125, speed 0.1 gives
        // 10 and is lowered to 8.
        if (ratio < kMinimumStretchRatio) {
            ratio = kMinimumStretchRatio;
            context->AddWarning(qelcore::config::LocalizeAndReplace(kMinimumStretchRatioWarningKey, ClipNameOf(childClip),
                                                                    PercentText(kMinimumStretchRatio)));
        } else if (ratio > kMaximumStretchRatio) {
            ratio = kMaximumStretchRatio;
            context->AddWarning(qelcore::config::LocalizeAndReplace(kMaximumStretchRatioWarningKey, ClipNameOf(childClip),
                                                                    PercentText(kMaximumStretchRatio)));
        }
        stretch->SetRatio(ratio);
    }
    return 0;
}

}  // namespace tbs::project
