#include "translation/ClipSpeed.h"

#include "qelcore/Localizer.h"
#include "qelcore/StringFormatting.h"
#include "translation/ClipQueries.h"

namespace tbs::project {

namespace {

UTF16String PercentText(double ratio) { return qelcore::string::NumberToString(ratio * 100.0, 1, 1, 0); }

}  // namespace

int TranslateClipSpeed(const InterfaceRef<BE::IClipTrackItem>& item,
                       const boost::intrusive_ptr<ReadTranslationContext>& context,
                       tbsdk::InterfacePtr<tbses::IEditStretch>& stretch) {
    auto trackItem = qelcore::classref::Query<BE::ITrackItem>(item);
    auto clip = GetClip(trackItem);
    if (item.IsEmpty() || clip.IsEmpty() || !stretch || !context) return 1;
    const double speed = clip->GetSpeed();
    if (clip->IsReversed() && !item->GetChildClip().IsEmpty())
        context->AddWarning(qelcore::config::LocalizeAndReplace(kReversedPlaybackRevertedWarningKey, GetClipName(trackItem)));
    if (speed > 0.0 && speed != 1.0) {
        stretch->SetMode(1);
        double ratio = 1.0 / speed;
        if (ratio < kMinimumStretchRatio) {
            ratio = kMinimumStretchRatio;
            context->AddWarning(qelcore::config::LocalizeAndReplace(kMinimumStretchRatioWarningKey, GetClipName(trackItem),
                                                                    PercentText(kMinimumStretchRatio)));
        } else if (ratio > kMaximumStretchRatio) {
            ratio = kMaximumStretchRatio;
            context->AddWarning(qelcore::config::LocalizeAndReplace(kMaximumStretchRatioWarningKey, GetClipName(trackItem),
                                                                    PercentText(kMaximumStretchRatio)));
        }
        stretch->SetRatio(ratio);
    }
    return 0;
}

}  // namespace tbs::project
