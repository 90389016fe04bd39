#pragma once

#include <cstdint>
#include <vector>

namespace qelmediatypes {

/// One channel of a layout, named by the framework's channel label number.
struct AudioChannelDescription {
    uint32_t label = 0;
    friend bool operator==(const AudioChannelDescription&, const AudioChannelDescription&) = default;
};

/// An ordered list of channels; layouts compare channel by channel.
using AudioChannelLayout = std::vector<AudioChannelDescription>;

/// One channel, label 102 (centre).
AudioChannelLayout CreateMonoChannelLayout();
/// Labels 100, 101 (left, right).
AudioChannelLayout CreateStereoChannelLayout();

}  // namespace qelmediatypes
