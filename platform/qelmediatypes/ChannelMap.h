#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace qelmediatypes {

/// Which channel each position of a filter's input or output takes.
class ChannelMap {
public:
    ChannelMap() = default;
    explicit ChannelMap(std::vector<int32_t> channels) : channels_(std::move(channels)) {}

    uint32_t GetNumberOfChannels() const { return uint32_t(channels_.size()); }
    /// The channel of position `index`; -1 past the end.
    int32_t operator[](uint32_t index) const { return index < channels_.size() ? channels_[index] : -1; }

private:
    std::vector<int32_t> channels_;
};

}  // namespace qelmediatypes
