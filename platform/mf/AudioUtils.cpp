/*
 * Maps a sample type code to a fixed label; integer and float samples of 32 bits differ only by
 * the "float" suffix, and an unlisted code gives an empty string.
 */
#include "mf/AudioUtils.h"

#include "ar/AudioSource.h"

namespace MF::AudioUtils {

qelcore::UTF16String CreateAudioSampleTypeString(int32_t sampleType) {
    switch (sampleType) {
    case AR::kAudioSampleType_8Int: return u"8-bit";
    case AR::kAudioSampleType_16Int: return u"16-bit";
    case AR::kAudioSampleType_24Int: return u"24-bit";
    case AR::kAudioSampleType_32Int: return u"32-bit";
    case AR::kAudioSampleType_32Float: return u"32-bit float";
    case AR::kAudioSampleType_64Float: return u"64-bit float";
    default: return {};
    }
}

}  // namespace MF::AudioUtils
