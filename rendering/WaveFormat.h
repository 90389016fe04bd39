#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "qelcore/Guid.h"

// The WAVE/RF64 format as the wave file writes and reads it: chunk ids, codes, the format
// descriptor and the tables that map channel labels and sub-formats to the file's fields.
namespace qelaudiofile {

/// A chunk id as stored: the four characters in file order, read as a little-endian uint32.
constexpr uint32_t FourCC(const char (&id)[5]) {
    return uint32_t(uint8_t(id[0])) | uint32_t(uint8_t(id[1])) << 8 | uint32_t(uint8_t(id[2])) << 16 |
           uint32_t(uint8_t(id[3])) << 24;
}

inline constexpr uint32_t kChunkRIFF = FourCC("RIFF");
inline constexpr uint32_t kChunkRF64 = FourCC("RF64");
inline constexpr uint32_t kChunkWAVE = FourCC("WAVE");
inline constexpr uint32_t kChunkJUNK = FourCC("JUNK");
inline constexpr uint32_t kChunkJUNQ = FourCC("JUNQ");
inline constexpr uint32_t kChunkFLLR = FourCC("FLLR");
inline constexpr uint32_t kChunkDs64 = FourCC("ds64");
inline constexpr uint32_t kChunkFmt = FourCC("fmt ");
inline constexpr uint32_t kChunkData = FourCC("data");

/// The ds64 body and the JUNK reserve that holds its place.
inline constexpr uint32_t kDs64BodySize = 28;
inline constexpr char kRF64Reserve[] = "reserved for RF64 ds64 chunk";
static_assert(sizeof(kRF64Reserve) - 1 == kDs64BodySize);

/// A fmt chunk larger than this is refused when reading.
inline constexpr uint64_t kMaxFmtChunkSize = 65536;

/// Results of the wave file's operations (int32 codes).
enum WaveFileError : int32_t {
    kWaveErrorNone = 0,
    kWaveErrorFileNotFound = 1,
    kWaveErrorNotWave = 2,          // not RIFF or RF64, or form type not "WAVE"
    kWaveErrorChunkList = 3,        // the chunk list could not be read
    kWaveErrorNotWritable = 4,      // not open for writing, or a sequential write out of order
    kWaveErrorNoFmt = 5,
    kWaveErrorFmtTooLarge = 6,
    kWaveErrorUnusableFormat = 7,   // unsupported sample kind at creation, or an unusable layout
    kWaveErrorFormatTag = 8,        // unsupported format tag (the tag is the detail)
    kWaveErrorMSADPCM = 10,
    kWaveErrorIMAADPCM = 11,
    kWaveErrorALaw = 12,
    kWaveErrorMuLaw = 13,
    kWaveErrorGSM610 = 14,
    kWaveErrorCreate = 16,          // the file or its headers could not be written
    kWaveErrorSampleWrite = 17,
};

/// What an open answers: the error and, for kWaveErrorFormatTag, the format tag.
struct WaveFileOpenResult {
    int32_t error = kWaveErrorNone;
    int32_t detail = 0;
};

/// The in-memory representation of a sample.
///
/// Kinds 3 and 4 are this system's private conventions, not published WAVE forms, and other
/// tools do not read them as intended: kind 3 stores 32-bit floats in the 16-bit range
/// (±32768) labelled as 32-bit PCM with the two extra format bytes 1, 0; kind 4 stores floats
/// in the 24-bit range (±8388608) in 4-byte containers labelled as 24-bit PCM.
enum WaveSampleKind : int32_t {
    kSampleKindInteger = 1,
    kSampleKindFloat = 2,          // IEEE float in ±1.0
    kSampleKindFloat16Range = 3,
    kSampleKindFloat24Range = 4,
};

enum WaveSubFormat : int32_t {
    kSubFormatUnknown = -1,
    kSubFormatPCM = 0,
    kSubFormatFloat = 1,
    kSubFormatMSADPCM = 2,
    kSubFormatIMAADPCM = 3,
    kSubFormatALaw = 4,
    kSubFormatMuLaw = 5,
    kSubFormatGSM610 = 6,
    kSubFormatAmbisonicPCM = 7,
    kSubFormatAmbisonicFloat = 8,
};

enum WaveFormatStatus : int32_t {
    kFormatValid = 0,
    kFormatNoFmtChunk = 1,
    kFormatFmtTooLarge = 2,
    kFormatNotSet = 3,
};

/// RF64 mode of a descriptor: this value reserves the ds64 room; any other keeps plain RIFF.
inline constexpr int32_t kRF64Allowed = 2;

inline constexpr uint16_t kFormatTagPCM = 1;
inline constexpr uint16_t kFormatTagMSADPCM = 2;
inline constexpr uint16_t kFormatTagFloat = 3;
inline constexpr uint16_t kFormatTagALaw = 6;
inline constexpr uint16_t kFormatTagMuLaw = 7;
inline constexpr uint16_t kFormatTagIMAADPCM = 0x11;
inline constexpr uint16_t kFormatTagGSM610 = 0x31;
inline constexpr uint16_t kFormatTagExtensible = 0xFFFE;

/// The format of a wave file in memory.
struct WaveFormatDescriptor {
    int32_t status = kFormatNotSet;
    uint32_t sampleRate = 0;
    int32_t channels = 0;
    int32_t bytesPerSample = 0;
    int32_t bitsPerSample = 0;
    int32_t subFormat = kSubFormatUnknown;
    int32_t formatTag = 0;  // as read from the file (reading only)
    int32_t validBitsPerSample = 0;
    std::vector<uint32_t> channelLabels;
    std::vector<uint8_t> extraFormatBytes;
    int32_t rf64Mode = 0;
};

/// Channel labels by bit of the channel mask (front left 100 … top back right 116).
inline constexpr std::array<uint32_t, 18> kSpeakerLabels = {100, 101, 102, 103, 104, 105, 107, 108, 106,
                                                            109, 110, 111, 112, 114, 113, 115, 117, 116};
/// Labels of the first-order ambisonic channels W, X, Y, Z.
inline constexpr std::array<uint32_t, 4> kAmbisonicLabels = {134, 135, 136, 137};

/// Channel mask of `labels` by the speaker table, and whether every label was mapped. The
/// search only moves forward; a repeated label maps to the same bit again.
struct ChannelMaskResult {
    uint32_t mask = 0;
    bool allMapped = true;
};
ChannelMaskResult ChannelMaskFromLabels(const std::vector<uint32_t>& labels);
/// The labels of the mask's bits in order, cut to `channels`, padded with 0 up to it.
std::vector<uint32_t> LabelsFromChannelMask(uint32_t mask, uint32_t channels);

/// What a sub-format writes: the plain format tag and the extensible form's GUID.
struct SubFormatInfo {
    uint16_t formatTag;
    qelcore::utility::Guid guid;
};
/// Sub-formats other than float and the ambisonic ones write as PCM.
SubFormatInfo SubFormatForWriting(int32_t subFormat);

/// What an extensible fmt's GUID means: a plain format tag, or directly a sub-format.
struct GuidMeaning {
    std::optional<uint16_t> formatTag;
    std::optional<int32_t> subFormat;
};
GuidMeaning InterpretSubFormatGuid(const qelcore::utility::Guid& guid);
/// The sub-format of a plain format tag; unknown tags give kSubFormatUnknown.
int32_t SubFormatFromTag(uint32_t formatTag);

}  // namespace qelaudiofile
