#pragma once

#include <cstdint>

#include "qelmediatypes/MediaTypes.h"

namespace MF {

/// The kind of an audio channel layout, as the media framework's components take it.
using AudioChannelType = uint32_t;
inline constexpr AudioChannelType kAudioChannelType_Mono = 0;
inline constexpr AudioChannelType kAudioChannelType_Stereo = 1;
inline constexpr AudioChannelType kAudioChannelType_51 = 2;
/// Any number of channels without a speaker mapping.
inline constexpr AudioChannelType kAudioChannelType_MultiChannel = 3;
/// A component that takes whatever layout it is given.
inline constexpr AudioChannelType kAudioChannelType_Any = 0xFFFFFFFEu;
inline constexpr AudioChannelType kAudioChannelType_Invalid = 0xFFFFFFFFu;

/// Mono, stereo and 5.1 for their exact layouts, multichannel for a non-empty layout whose
/// channels are all unmapped, invalid for anything else (empty, or mapped speakers in another
/// arrangement).
AudioChannelType CreateAudioChannelType(const qelmediatypes::AudioChannelLayout& layout);
/// The same, except that a layout with no type of its own gives kAudioChannelType_Any when
/// `allowAny` is set.
AudioChannelType CreateAudioChannelTypeOrAny(const qelmediatypes::AudioChannelLayout& layout, bool allowAny);

}  // namespace MF
