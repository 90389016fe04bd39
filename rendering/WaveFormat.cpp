/*
 * Translates between values in memory (channel labels, sub-format codes) and those of a fmt chunk:
 * the channel mask, the format tag and the extensible GUID. Writing takes a sub-format to its tag
 * and GUID together; reading takes a GUID to a plain tag, which SubFormatFromTag can turn into a
 * sub-format, or straight to an ambisonic sub-format. The functions keep no state and work from
 * constant tables.
 */
#include "rendering/WaveFormat.h"

namespace qelaudiofile {
namespace {

using qelcore::utility::Guid;

constexpr std::array<uint8_t, 8> kPublishedFamilyTail = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<uint8_t, 8> kAmbisonicTail = {0x86, 0x44, 0xC8, 0xC1, 0xCA, 0x00, 0x00, 0x00};

constexpr Guid PublishedGuid(uint32_t tag) { return Guid(tag, 0x0000, 0x0010, kPublishedFamilyTail); }
constexpr Guid AmbisonicGuid(uint32_t tag) { return Guid(tag, 0x0721, 0x11D3, kAmbisonicTail); }

}  // namespace

ChannelMaskResult ChannelMaskFromLabels(const std::vector<uint32_t>& labels) {
    ChannelMaskResult result;
    size_t position = 0;
    size_t mapped = 0;
    for (uint32_t label : labels) {
        // The search resumes at the last hit, so labels must follow table order: {100, 101, 106}
        // sets bits 0, 1 and 8 (mask 0x103), while {101, 100} stops at 100 with mask 0x2 and
        // allMapped false.
        size_t i = position;
        while (i < kSpeakerLabels.size() && kSpeakerLabels[i] != label) ++i;
        if (i == kSpeakerLabels.size()) break;
        result.mask |= 1u << i;
        ++mapped;
        position = i;
    }
    result.allMapped = mapped == labels.size();
    return result;
}

std::vector<uint32_t> LabelsFromChannelMask(uint32_t mask, uint32_t channels) {
    std::vector<uint32_t> labels;
    labels.reserve(channels);
    for (size_t bit = 0; bit < kSpeakerLabels.size() && labels.size() < channels; ++bit)
        if (mask & (1u << bit)) labels.push_back(kSpeakerLabels[bit]);
    // Mask 0x103 with 4 channels gives {100, 101, 106, 0}; with 2 channels the loop already
    // stopped at {100, 101}.
    labels.resize(channels, 0);
    return labels;
}

SubFormatInfo SubFormatForWriting(int32_t subFormat) {
    switch (subFormat) {
        case kSubFormatFloat: return {kFormatTagFloat, PublishedGuid(kFormatTagFloat)};
        case kSubFormatAmbisonicPCM: return {kFormatTagPCM, AmbisonicGuid(kFormatTagPCM)};
        case kSubFormatAmbisonicFloat: return {kFormatTagFloat, AmbisonicGuid(kFormatTagFloat)};
        default: return {kFormatTagPCM, PublishedGuid(kFormatTagPCM)};
    }
}

GuidMeaning InterpretSubFormatGuid(const Guid& guid) {
    for (uint16_t tag : {kFormatTagPCM, kFormatTagFloat, kFormatTagALaw, kFormatTagMuLaw, kFormatTagMSADPCM})
        if (guid == PublishedGuid(tag)) return {tag, std::nullopt};
    // The plain tag alone would lose the ambisonic meaning, so these two answer with the
    // sub-format itself.
    if (guid == AmbisonicGuid(kFormatTagPCM)) return {std::nullopt, kSubFormatAmbisonicPCM};
    if (guid == AmbisonicGuid(kFormatTagFloat)) return {std::nullopt, kSubFormatAmbisonicFloat};
    return {};
}

int32_t SubFormatFromTag(uint32_t formatTag) {
    switch (formatTag) {
        case kFormatTagPCM: return kSubFormatPCM;
        case kFormatTagFloat: return kSubFormatFloat;
        case kFormatTagMSADPCM: return kSubFormatMSADPCM;
        case kFormatTagIMAADPCM: return kSubFormatIMAADPCM;
        case kFormatTagALaw: return kSubFormatALaw;
        case kFormatTagMuLaw: return kSubFormatMuLaw;
        case kFormatTagGSM610: return kSubFormatGSM610;
        default: return kSubFormatUnknown;
    }
}

}  // namespace qelaudiofile
