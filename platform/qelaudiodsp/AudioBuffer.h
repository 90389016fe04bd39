#pragma once

#include <cstdint>
#include <vector>

// Planar float audio buffers of the audio DSP library.
namespace dsp {

/// Planar float audio: one buffer per channel, `capacity` frames each, of which the use size
/// are meaningful. Every channel carries a silent flag (set when it holds only zeros).
class AudioBuffer {
public:
    static constexpr uint32_t kMaxChannels = 64;

    /// Owns `channels` (at most kMaxChannels) zeroed buffers of `capacity` frames; use size 0.
    AudioBuffer(uint32_t channels, uint32_t capacity);
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;

    uint32_t GetNumChannels() const { return uint32_t(channels_.size()); }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetUseSize() const { return useSize_; }
    /// False (nothing changed) beyond the capacity.
    bool SetUseSize(uint32_t frames);
    /// Channel `c`'s samples; null past the last channel.
    float* GetChannel(uint32_t c) const { return c < channels_.size() ? channels_[c] : nullptr; }
    /// The channel pointers, for callers that keep samples untyped.
    void* const* GetBuffersAsVoid() const { return reinterpret_cast<void* const*>(channels_.data()); }

    /// Fills the capacity of every channel with zeros and flags all silent.
    void Zero();
    bool IsChannelSilent(uint32_t c) const { return c < silent_.size() && silent_[c]; }
    void SetChannelSilent(uint32_t c, bool silent);
    /// True when every channel is flagged silent (also for a buffer without channels).
    bool IsSilent() const;
    void SetSilent(bool silent);

protected:
    AudioBuffer() = default;
    /// Points the buffer at outside channel memory (the shell's way in).
    void Point(std::vector<float*> channels, uint32_t capacity);

private:
    std::vector<float*> channels_;
    std::vector<bool> silent_;
    std::vector<float> owned_;
    uint32_t capacity_ = 0;
    uint32_t useSize_ = 0;
};

/// A buffer over the caller's own channel memory: nothing is copied or owned.
class AudioBufferShell : public AudioBuffer {
public:
    AudioBufferShell() = default;
    /// Sets the channel count; false (no channels) above kMaxChannels.
    bool Init(uint32_t channels);
    /// Points the channels at `buffers` (one per channel of Init) holding `frames` frames each;
    /// the use size becomes `frames` and no channel is flagged silent. False for null buffers.
    bool Assign(float* const* buffers, uint32_t frames);

private:
    uint32_t channelCount_ = 0;
};

}  // namespace dsp
