/*
 * Keeps each channel as a raw pointer, whether the samples sit in the buffer's own block or in
 * memory the caller lends. Both routes end in Point, which replaces pointers, silent flags and
 * capacity together, so there is one flag per channel. The flags are bookkeeping only: writing
 * samples through a channel pointer does not change them.
 */
#include "qelaudiodsp/AudioBuffer.h"

#include <algorithm>
#include <stdexcept>

namespace dsp {

AudioBuffer::AudioBuffer(uint32_t channels, uint32_t capacity) {
    if (channels > kMaxChannels) throw std::invalid_argument("dsp::AudioBuffer: too many channels");
    owned_.assign(size_t(channels) * capacity, 0.0f);
    std::vector<float*> pointers;
    // Channels lie back to back in one block: with a capacity of 480, channel 2 starts at sample
    // 960.
    for (uint32_t c = 0; c < channels; ++c) pointers.push_back(owned_.data() + size_t(c) * capacity);
    Point(std::move(pointers), capacity);
    // Point has just set the use size to the whole capacity.
    useSize_ = 0;
}

AudioBuffer::~AudioBuffer() = default;

void AudioBuffer::Point(std::vector<float*> channels, uint32_t capacity) {
    channels_ = std::move(channels);
    silent_.assign(channels_.size(), false);
    capacity_ = capacity;
    useSize_ = capacity;
}

bool AudioBuffer::SetUseSize(uint32_t frames) {
    if (frames > capacity_) return false;
    useSize_ = frames;
    return true;
}

void AudioBuffer::Zero() {
    for (float* channel : channels_) std::fill(channel, channel + capacity_, 0.0f);
    SetSilent(true);
}

void AudioBuffer::SetChannelSilent(uint32_t c, bool silent) {
    if (c < silent_.size()) silent_[c] = silent;
}

bool AudioBuffer::IsSilent() const {
    return std::all_of(silent_.begin(), silent_.end(), [](bool s) { return s; });
}

void AudioBuffer::SetSilent(bool silent) { silent_.assign(silent_.size(), silent); }

bool AudioBufferShell::Init(uint32_t channels) {
    if (channels > kMaxChannels) {
        channelCount_ = 0;
        Point({}, 0);
        return false;
    }
    channelCount_ = channels;
    Point({}, 0);
    return true;
}

bool AudioBufferShell::Assign(float* const* buffers, uint32_t frames) {
    if (channelCount_ > 0 && !buffers) return false;
    std::vector<float*> channels(buffers, buffers + channelCount_);
    // Checked before Point, so a refused call leaves the previous channels in place.
    if (std::any_of(channels.begin(), channels.end(), [](float* p) { return p == nullptr; })) return false;
    Point(std::move(channels), frames);
    return true;
}

}  // namespace dsp
