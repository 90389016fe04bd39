#pragma once

#include <cstdint>

#include "qelmediatypes/ChannelMap.h"

namespace qelaudiofilterhost {

/// Directions of a hosted filter's channel maps.
enum ChannelMapDirection : int32_t { kChannelMapInput = 0, kChannelMapOutput = 1 };

/// The plug-in host's side of an audio filter: what it reports about the plug-in it runs.
class AudioFilter {
public:
    AudioFilter() = default;
    AudioFilter(bool persistentState, qelmediatypes::ChannelMap input, qelmediatypes::ChannelMap output)
        : persistentState_(persistentState), input_(std::move(input)), output_(std::move(output)) {}
    virtual ~AudioFilter() = default;

    /// Whether the plug-in keeps a state worth saving.
    bool HasPersistentState() const { return persistentState_; }
    /// kChannelMapInput (0) or kChannelMapOutput (1); an empty map for any other direction.
    qelmediatypes::ChannelMap GetChannelMap(int32_t direction) const {
        return direction == kChannelMapInput ? input_ : direction == kChannelMapOutput ? output_ : qelmediatypes::ChannelMap();
    }

private:
    bool persistentState_ = false;
    qelmediatypes::ChannelMap input_;
    qelmediatypes::ChannelMap output_;
};

}  // namespace qelaudiofilterhost
