/*
 * Classifies a channel layout by comparing it whole with the mono, stereo and 5.1 layouts in turn,
 * and only then by its labels.
 */
#include "mf/AudioChannelType.h"

#include <algorithm>

namespace MF {

AudioChannelType CreateAudioChannelType(const qelmediatypes::AudioChannelLayout& layout) {
    // Must come first: all_of is true for an empty range, so an empty layout would otherwise end
    // up as multichannel.
    if (layout.empty()) return kAudioChannelType_Invalid;
    if (layout == qelmediatypes::CreateMonoChannelLayout()) return kAudioChannelType_Mono;
    if (layout == qelmediatypes::CreateStereoChannelLayout()) return kAudioChannelType_Stereo;
    if (layout == qelmediatypes::Create51ChannelLayout()) return kAudioChannelType_51;
    // Label 0 marks an unmapped channel; one non-zero label is enough to make the layout invalid.
    const bool unmapped =
        std::all_of(layout.begin(), layout.end(), [](const auto& c) { return c.label == 0; });
    return unmapped ? kAudioChannelType_MultiChannel : kAudioChannelType_Invalid;
}

AudioChannelType CreateAudioChannelTypeOrAny(const qelmediatypes::AudioChannelLayout& layout, bool allowAny) {
    const AudioChannelType type = CreateAudioChannelType(layout);
    return type == kAudioChannelType_Invalid && allowAny ? kAudioChannelType_Any : type;
}

}  // namespace MF
