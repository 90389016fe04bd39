#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "rendering/WaveFormat.h"
#include "rendering/WaveSampleConverters.h"

namespace qelaudiofile {

/// A WAVE or RF64 file, created for writing or opened for reading.
///
/// Written files are complete and valid after every header update, so a file left by an
/// interrupted process is readable up to its last update. A file created with RF64 allowed
/// keeps a JUNK chunk the size of a ds64 chunk and turns into RF64 in place once a size no
/// longer fits in 32 bits; without it, a new data chunk starts before one reaches 4 GiB.
class WaveFile {
public:
    class Impl;

    /// A new file at `path` (an existing one is replaced). `sampleKind` is a WaveSampleKind;
    /// `allowRF64` & 1 reserves the RF64 room; `randomAccess` allows sample writes at any
    /// offset. Null with `*error` set on failure.
    static std::unique_ptr<WaveFile> CreateWithAudioFormat(const qelcore::UTF16String& path, uint32_t sampleRate,
                                                           uint32_t channels, int32_t bytesPerSample,
                                                           int32_t bitsPerSample, int32_t sampleKind,
                                                           const qelmediatypes::AudioChannelLayout& labels,
                                                           int32_t allowRF64, int32_t* error, bool randomAccess);
    /// A new file whose fmt chunk body is `block` as it is (none when `blockSize` ≤ 0); no
    /// RF64 reserve, and the format is otherwise unknown to the file object.
    static std::unique_ptr<WaveFile> CreateWithFormatBlock(const qelcore::UTF16String& path, const uint8_t* block,
                                                           int32_t blockSize, int32_t* error, bool randomAccess);
    /// Opens an existing file for reading. Null with the result's error set on refusal.
    static std::unique_ptr<WaveFile> Open(const qelcore::UTF16String& path, WaveFileOpenResult* result,
                                          bool randomAccess);

    /// Closes a file still open for writing (its header then holds everything written).
    ~WaveFile();
    WaveFile(const WaveFile&) = delete;
    WaveFile& operator=(const WaveFile&) = delete;

    // Writing.
    /// Writes `count` sample bytes at `byteOffset` (counted from the first sample byte).
    bool WriteSampleBytes(uint64_t byteOffset, int32_t count, const void* data, int32_t* error);
    /// Patches the open data chunk's size and the RIFF (or RF64) header.
    bool UpdateHeader();
    /// Patches the open data chunk's size and ends it.
    bool CloseDataChunk();
    /// Ends every open chunk, patches the header and closes the file.
    bool Close();
    /// A further chunk after the data (metadata).
    bool BeginChunk(uint32_t id);
    bool WriteChunkBytes(const void* data, int64_t size);
    bool EndChunk();

    // Reading.
    /// Reads sample bytes at an offset counted over all data chunks one after the other.
    bool ReadSampleBytes(uint64_t byteOffset, int64_t count, void* buffer);
    /// Reads bytes of the n-th kept metadata chunk; offset 0 is its chunk id.
    bool ReadMetadataChunk(int32_t index, uint64_t offset, int64_t count, void* buffer);
    /// Id, total size (with its 8-byte header) and placement (0 … 0.5 before the data,
    /// 0.5 … 1 after it) of the n-th kept metadata chunk.
    bool GetMetadataChunkInfo(int32_t index, uint32_t* id, uint64_t* totalSize, double* placement) const;
    int32_t GetMetadataChunkCount() const;
    /// The file → float converter for this file's samples, or null.
    ReadConverter GetReadConverter() const;
    bool OpenReadStream();
    bool CloseReadStream();
    /// Whether the last data chunk's size was taken from the end of the file.
    bool IsDataLengthToFileEnd() const;
    bool HasSingleDataChunk() const;

    uint32_t GetSampleRate() const;
    int32_t GetNumChannels() const;
    int32_t GetBytesPerSample() const;
    int32_t GetBitsPerSample() const;
    /// The sample kind (WaveSampleKind).
    int32_t GetSampleType() const;
    uint64_t GetNumSampleFrames() const;
    WaveFormatDescriptor GetFormat() const;
    std::vector<uint32_t> GetChannelLabels() const;

private:
    explicit WaveFile(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace qelaudiofile
