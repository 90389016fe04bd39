#pragma once

#include <cstdint>

#include "qelcore/StringConversion.h"

namespace MF::AudioUtils {

/// "16-bit", "24-bit", "32-bit float" and the like for an audio source's sample type
/// (AR::AudioSampleType); empty for an unknown type.
qelcore::UTF16String CreateAudioSampleTypeString(int32_t sampleType);

}  // namespace MF::AudioUtils
