#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "qelcore/ByteStream.h"
#include "rendering/WaveFormat.h"

namespace qelaudiofile {

/// One chunk of a RIFF file as found by the walk.
struct RiffChunkInfo {
    uint32_t id = 0;
    uint64_t size = 0;
    uint64_t headerPos = 0;
    uint64_t dataPos = 0;
    bool sizeToFileEnd = false;  // an unfinished data chunk: its size is the rest of the file
};

/// Walks the chunk list of a RIFF or RF64 file, taking 64-bit sizes from a ds64 chunk and
/// cutting every size to the bytes present.
class RiffChunkReader {
public:
    /// Status after a walk: 0, or one of these.
    static constexpr int32_t kStatusNotRiff = -1;
    static constexpr int32_t kStatusUnreadable = 1;
    /// A walk stops with kStatusUnreadable past this many chunks (a file of tiny chunks
    /// would otherwise make a list several times its own size).
    static constexpr size_t kMaxChunks = 65536;

    explicit RiffChunkReader(bool randomAccess) : randomAccess_(randomAccess) {}

    /// Reads the header and the chunk list. File errors give kStatusUnreadable.
    int32_t Walk(const qelcore::filesupport::File& file);

    /// The first chunk with the id, or null.
    const RiffChunkInfo* Find(uint32_t id) const;

    /// Parses a fmt chunk; `blockAlign` receives the stored block align.
    static WaveFormatDescriptor ParseFmt(qelcore::filesupport::IPlatformByteStream& in,
                                         const RiffChunkInfo& chunk, uint32_t* blockAlign);

    uint64_t RiffSize() const { return riffSize_; }
    uint32_t FormType() const { return formType_; }
    uint32_t RiffId() const { return riffId_; }
    uint64_t FileSize() const { return fileSize_; }
    const std::vector<RiffChunkInfo>& Chunks() const { return chunks_; }
    int32_t Status() const { return status_; }

private:
    void WalkStream(qelcore::filesupport::IPlatformByteStream& in);
    void ReadDs64(qelcore::filesupport::IPlatformByteStream& in, uint64_t size);
    uint64_t SizeOf(uint32_t id, uint32_t size32) const;

    uint64_t riffSize_ = 0;
    uint32_t formType_ = 0;
    std::vector<RiffChunkInfo> chunks_;
    std::map<uint32_t, uint64_t> sizeTable_;
    int32_t status_ = 0;
    bool randomAccess_ = false;
    uint32_t riffId_ = 0;
    uint64_t fileSize_ = 0;
};

}  // namespace qelaudiofile
