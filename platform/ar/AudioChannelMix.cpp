/*
 * Supplies the function that mixes between two channel layouts: a per-channel copy for equal,
 * non-empty layouts, otherwise an empty function that callers must test for.
 */
#include "ar/AudioChannelMix.h"

#include <algorithm>

namespace AR::AudioChannelMix {

ChannelMixFunction GetMixFunction(const qelmediatypes::AudioChannelLayout& from,
                                  const qelmediatypes::AudioChannelLayout& to) {
    if (from.empty() || to.empty()) return {};
    // Captured by value, so the function does not depend on the layouts' lifetime.
    const size_t outputs = to.size();
    if (from == to)
        return [outputs](const float* const* in, float* const* out, uint32_t frames) {
            for (size_t c = 0; c < outputs; ++c) std::copy(in[c], in[c] + frames, out[c]);
        };
    return {};
}

}  // namespace AR::AudioChannelMix
