#pragma once

#include <cstdint>
#include <functional>

#include "qelmediatypes/MediaTypes.h"

namespace AR {

/// Mixes `frames` frames of planar input in one layout into planar output in another.
using ChannelMixFunction = std::function<void(const float* const* in, float* const* out, uint32_t frames)>;

namespace AudioChannelMix {
/// The mix from layout `from` to layout `to`; empty when the renderer cannot mix between
/// them. Equal layouts copy channel by channel; the stand-in mixes no others.
ChannelMixFunction GetMixFunction(const qelmediatypes::AudioChannelLayout& from,
                                  const qelmediatypes::AudioChannelLayout& to);
}  // namespace AudioChannelMix

}  // namespace AR
