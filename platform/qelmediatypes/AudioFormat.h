#pragma once

#include <cstdint>

#include "qelmediatypes/MediaTypes.h"

namespace qelmediatypes {

/// Sample types of an audio format (the reader's conformed audio is 40, 32-bit float).
enum AudioSampleType : int32_t {
    kAudioSampleType_Invalid = 0,
    kAudioSampleType_16Int = 10,
    kAudioSampleType_24Int = 20,
    kAudioSampleType_32Int = 30,
    kAudioSampleType_32Float = 40,
};

/// The shape of decoded audio: channel layout, whole samples per second and sample type.
class AudioFormat {
public:
    AudioFormat() = default;
    const AudioChannelLayout& GetChannelLayout() const { return layout_; }
    void SetChannelLayout(AudioChannelLayout layout) { layout_ = std::move(layout); }
    int32_t GetSampleRate() const { return sampleRate_; }
    void SetSampleRate(int32_t rate) { sampleRate_ = rate; }
    int32_t GetSampleType() const { return sampleType_; }
    void SetSampleType(int32_t type) { sampleType_ = type; }
    uint32_t GetNumChannels() const { return uint32_t(layout_.size()); }
    friend bool operator==(const AudioFormat&, const AudioFormat&) = default;

private:
    AudioChannelLayout layout_;
    int32_t sampleRate_ = 0;
    int32_t sampleType_ = kAudioSampleType_Invalid;
};

}  // namespace qelmediatypes
