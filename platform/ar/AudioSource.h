#pragma once

#include <cstdint>

#include "qelcore/GuidLiteral.h"
#include "qelcore/InterfaceRef.h"

namespace AR {

/// Sample types of audio sources (as the file holds them).
enum AudioSampleType : int32_t {
    kAudioSampleType_Unknown = 0,
    kAudioSampleType_8Int = 1,
    kAudioSampleType_16Int = 2,
    kAudioSampleType_24Int = 3,
    kAudioSampleType_32Int = 4,
    kAudioSampleType_32Float = 6,
    kAudioSampleType_64Float = 7,
};

/// A stream of audio samples.
class IAudioSource : public virtual qelcore::classref::Unknown {
public:
    // Invented for the stand-in.
    static constexpr auto kIID = qelcore::utility::GuidLiteral("{6F1B2C3D-7A10-4E5B-9C21-5354414E4420}");
    virtual int32_t GetSampleType() const = 0;
};

}  // namespace AR
