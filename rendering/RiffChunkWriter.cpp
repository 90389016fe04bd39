/*
 * Writes a RIFF/WAVE file chunk by chunk: Open puts down a 12-byte header, BeginChunk and Write
 * send a chunk through the buffer, and EndChunk goes back to fill in its size. Size patches bypass
 * the buffer and go to the raw stream under it, so buffered bytes must be flushed before a patch.
 * Close drops the buffer before the last header update, and Reset then returns the writer to its
 * unopened state.
 */
#include "rendering/RiffChunkWriter.h"

#include <algorithm>
#include <cstring>

#include "rendering/WaveFormat.h"

namespace qelaudiofile {
namespace {

using qelcore::filesupport::OBufferedByteStream;
using qelcore::filesupport::OPlatformByteStream;

constexpr size_t kBufferSize = 32768;
constexpr size_t kBlockSize = 4096;

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}
void Put64(uint8_t* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = uint8_t(v >> (8 * i));
}
uint32_t Clamp32(uint64_t v) { return uint32_t(std::min<uint64_t>(v, 0xFFFFFFFFu)); }

}  // namespace

RiffChunkWriter::~RiffChunkWriter() = default;

void RiffChunkWriter::Open(const qelcore::filesupport::File& file, int openFlag, bool reserveRF64) {
    Reset();
    raw_ = std::make_unique<OPlatformByteStream>(file, openFlag);
    buffered_ = std::make_unique<OBufferedByteStream>(*raw_, kBufferSize, kBlockSize);
    uint8_t header[12];
    Put32(header, kChunkRIFF);
    Put32(header + 4, 0);
    Put32(header + 8, kChunkWAVE);
    riffSizePos_ = 4;
    buffered_->Write(header, sizeof header);
    if (reserveRF64) {
        reserveRF64_ = true;
        // The reserve directly follows the 12-byte header, so junkPos_ is 12 and UpdateRiffHeader
        // can lay a ds64 chunk of equal size over it without moving later chunks.
        junkPos_ = BeginChunk(kChunkJUNK);
        Write(kRF64Reserve, kDs64BodySize);
        EndChunk(junkPos_, CurPos());
    }
}

uint64_t RiffChunkWriter::BeginChunk(uint32_t id) {
    uint64_t headerPos = buffered_->CurPos();
    uint8_t header[8];
    Put32(header, id);
    Put32(header + 4, 0);
    currentChunk_ = id;
    buffered_->Write(header, sizeof header);
    return headerPos;
}

void RiffChunkWriter::Write(const void* data, uint64_t size) { buffered_->Write(data, size); }

void RiffChunkWriter::EndChunk(uint64_t headerPos, uint64_t endPos) {
    // The 8 header bytes do not count: a header at 12 with its end at 45 gives size 25, a pad byte
    // at 45 and position 46.
    uint64_t size = endPos - headerPos - 8;
    if (currentChunk_ == kChunkData) dataSize_ = size;
    uint8_t field[4];
    Put32(field, Clamp32(size));
    // The size field may still sit in the buffer: flush first so the patch is not overwritten.
    buffered_->Flush();
    raw_->WriteAt(headerPos + 4, field, sizeof field);
    buffered_->SetCurPos(endPos);
    if (size & 1) {
        uint8_t pad = 0;
        buffered_->Write(&pad, 1);
    }
}

uint64_t RiffChunkWriter::CurPos() const { return buffered_->CurPos(); }
void RiffChunkWriter::SetCurPos(uint64_t pos) { buffered_->SetCurPos(pos); }

void RiffChunkWriter::UpdateRiffHeader(uint64_t sampleFrames) {
    // Close has already destroyed the buffered stream when it calls this, so the length then comes
    // from the raw one.
    uint64_t length = buffered_ ? buffered_->Length() : raw_->Length();
    uint64_t riffSize = length >= 8 ? length - 8 : length;
    uint8_t field[4];
    Put32(field, Clamp32(riffSize));
    raw_->WriteAt(riffSizePos_, field, sizeof field);
    // The 32-bit fields stop at 0xFFFFFFFF, so the full sizes go to the ds64 chunk. The RF64 id is
    // written after it, so the file never claims a ds64 chunk it lacks.
    if (reserveRF64_ && (riffSize > 0xFFFFFFFFu || dataSize_ >= (uint64_t(1) << 32))) {
        uint8_t ds64[8 + kDs64BodySize];
        Put32(ds64, kChunkDs64);
        Put32(ds64 + 4, kDs64BodySize);
        Put64(ds64 + 8, riffSize);
        Put64(ds64 + 16, dataSize_);
        Put64(ds64 + 24, sampleFrames);
        Put32(ds64 + 32, 0);
        raw_->WriteAt(junkPos_, ds64, sizeof ds64);
        uint8_t id[4];
        Put32(id, kChunkRF64);
        raw_->WriteAt(0, id, sizeof id);
        isRF64_ = true;
    }
}

void RiffChunkWriter::Close(uint64_t sampleFrames) {
    // The reset sits in a destructor so that it also runs when Flush or UpdateRiffHeader throws.
    struct ResetOnExit {
        RiffChunkWriter* self;
        ~ResetOnExit() { self->Reset(); }
    } reset{this};
    if (!raw_) return;
    if (buffered_) {
        buffered_->Flush();
        buffered_.reset();
    }
    UpdateRiffHeader(sampleFrames);
}

void RiffChunkWriter::Reset() {
    buffered_.reset();  // drops unflushed bytes only when Close already failed
    raw_.reset();
    riffSizePos_ = 0;
    reserveRF64_ = false;
    currentChunk_ = 0;
    dataSize_ = 0;
    junkPos_ = 0;
    isRF64_ = false;
}

}  // namespace qelaudiofile
