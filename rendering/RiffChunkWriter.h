#pragma once

#include <cstdint>
#include <memory>

#include "qelcore/ByteStream.h"
#include "qelcore/FileSupport.h"

namespace qelaudiofile {

/// Writes the chunks of a RIFF file. Chunk data goes through a buffered stream; the RIFF
/// header and the ds64 chunk are patched through the raw stream after the buffer is flushed,
/// so the file on disk is complete after every header update. All operations throw
/// qelcore::filesupport::file_exception.
class RiffChunkWriter {
public:
    RiffChunkWriter() = default;
    ~RiffChunkWriter();

    /// Opens the streams over `file` and writes "RIFF", a zero size and "WAVE"; with
    /// `reserveRF64` also the JUNK chunk that keeps the room of a ds64 chunk.
    void Open(const qelcore::filesupport::File& file, int openFlag, bool reserveRF64);
    bool IsOpen() const { return buffered_ != nullptr; }

    /// Writes the id and a zero size at the current position; answers the header position.
    uint64_t BeginChunk(uint32_t id);
    void Write(const void* data, uint64_t size);
    /// Patches the size of the chunk whose header is at `headerPos` to end at `endPos`,
    /// moves there and writes a zero pad byte when the size is odd (leaving the position
    /// after it).
    void EndChunk(uint64_t headerPos, uint64_t endPos);
    uint64_t CurPos() const;
    void SetCurPos(uint64_t pos);

    /// RIFF size from the flushed length; turns the file into RF64 when a size no longer fits
    /// and the reserve is there. `sampleFrames` goes to the ds64 chunk.
    void UpdateRiffHeader(uint64_t sampleFrames);
    /// Flushes, updates the header and closes the streams. The writer is closed afterwards
    /// even when this throws.
    void Close(uint64_t sampleFrames);

    uint64_t DataSize() const { return dataSize_; }
    bool IsRF64() const { return isRF64_; }

private:
    void Reset();

    std::unique_ptr<qelcore::filesupport::OPlatformByteStream> raw_;
    std::unique_ptr<qelcore::filesupport::OBufferedByteStream> buffered_;
    uint64_t riffSizePos_ = 0;
    bool reserveRF64_ = false;
    uint32_t currentChunk_ = 0;
    uint64_t dataSize_ = 0;
    uint64_t junkPos_ = 0;
    bool isRF64_ = false;
};

}  // namespace qelaudiofile
