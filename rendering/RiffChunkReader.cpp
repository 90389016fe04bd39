/*
 * Walks the chunk headers of a RIFF or RF64 file into a list and decodes a format chunk on
 * request. Walk resets the reader, opens the stream and turns file and memory exceptions into a
 * status; WalkStream does the stepping. The ds64 sizes are read before the first step, because
 * SizeOf prefers them to the 32-bit sizes in the headers. Find and ParseFmt then work on the
 * chunks that were recorded.
 */
#include "rendering/RiffChunkReader.h"

#include <algorithm>

namespace qelaudiofile {
namespace {

using qelcore::filesupport::IPlatformByteStream;

// Little-endian whatever the host's order. The bytes are widened to unsigned before shifting, so a
// top byte of 0x80 or more does not run into a sign bit.
uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint64_t Get64(const uint8_t* p) { return uint64_t(Get32(p)) | uint64_t(Get32(p + 4)) << 32; }

bool ReadAt(IPlatformByteStream& in, uint64_t pos, uint8_t* out, uint64_t size) {
    in.CurPos(pos);
    return in.ReadBlock(out, size) == size;
}

// Fields of a chunk body that may be shorter than its layout: what lies beyond reads as 0.
class Body {
public:
    explicit Body(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    // A 16-byte body asked for offset 16 answers 0, since 16 + 2 exceeds its size; ParseFmt relies
    // on this for the extra size of short format chunks.
    uint32_t U16(size_t off) const { return off + 2 <= bytes_.size() ? uint32_t(bytes_[off]) | uint32_t(bytes_[off + 1]) << 8 : 0; }
    uint32_t U32(size_t off) const { return off + 4 <= bytes_.size() ? Get32(&bytes_[off]) : 0; }
    uint64_t U64(size_t off) const { return off + 8 <= bytes_.size() ? Get64(&bytes_[off]) : 0; }
    size_t size() const { return bytes_.size(); }
    const uint8_t* data() const { return bytes_.data(); }

private:
    std::vector<uint8_t> bytes_;
};

// Chunk headers through a window of the file: a run of empty headers (a zero-filled tail) is
// walked eight bytes at a time, which would otherwise cost a read each.
class HeaderWindow {
public:
    explicit HeaderWindow(IPlatformByteStream& in) : in_(in), window_(65536) {}
    bool Read(uint64_t pos, uint8_t* out, size_t size) {
        // The window is refilled from `pos` when the request starts before it or runs past its
        // end. With 65536 bytes from 0, a header at 65530 would end at 65538 and causes a refill.
        // The first call refills too, as `length_` is 0.
        if (pos < base_ || pos - base_ + size > length_) {
            in_.CurPos(pos);
            base_ = pos;
            length_ = size_t(in_.ReadBlock(window_.data(), window_.size()));
            if (size > length_) return false;
        }
        std::copy_n(window_.data() + (pos - base_), size, out);
        return true;
    }

private:
    IPlatformByteStream& in_;
    std::vector<uint8_t> window_;
    uint64_t base_ = 0;
    size_t length_ = 0;
};

// Allocates `size` bytes before reading, so callers limit it first: ReadDs64 is called with at
// most 65536, and ParseFmt checks its own maximum.
Body ReadBody(IPlatformByteStream& in, uint64_t pos, uint64_t size) {
    std::vector<uint8_t> bytes(size);
    in.CurPos(pos);
    bytes.resize(in.ReadBlock(bytes.data(), size));  // a short read leaves the rest absent
    return Body(std::move(bytes));
}

}  // namespace

// Starting from a fresh reader drops the earlier results and keeps only the access mode, so
// pointers obtained from Find do not outlive another Walk.
int32_t RiffChunkReader::Walk(const qelcore::filesupport::File& file) {
    *this = RiffChunkReader(randomAccess_);
    try {
        IPlatformByteStream in(file, randomAccess_ ? qelcore::filesupport::kOpenRandomAccess
                                                   : qelcore::filesupport::kOpenSequential);
        WalkStream(in);
    } catch (const qelcore::filesupport::file_exception&) {
        status_ = kStatusUnreadable;
    } catch (const std::bad_alloc&) {
        status_ = kStatusUnreadable;
    }
    return status_;
}

void RiffChunkReader::WalkStream(IPlatformByteStream& in) {
    fileSize_ = in.Length();
    uint8_t header[12];
    if (!ReadAt(in, 0, header, sizeof header)) {
        status_ = kStatusNotRiff;
        return;
    }
    riffId_ = Get32(header);
    if (riffId_ != kChunkRIFF && riffId_ != kChunkRF64) {
        status_ = kStatusNotRiff;
        return;
    }
    riffSize_ = Get32(header + 4);
    formType_ = Get32(header + 8);

    uint8_t chunk[8];
    if (ReadAt(in, 12, chunk, sizeof chunk) && Get32(chunk) == kChunkDs64) {
        uint32_t size = Get32(chunk + 4);
        // With a size outside these limits the table stays empty and the headers' 32-bit sizes are
        // used.
        if (size >= kDs64BodySize && size <= 65536) ReadDs64(in, size);
    }

    HeaderWindow headers(in);
    // Together with `pos` this always adds up to the file size; each step moves both by the same
    // amount.
    uint64_t remaining = fileSize_ - 12;
    uint64_t pos = 12;
    while (remaining > 8) {
        if (!headers.Read(pos, chunk, sizeof chunk)) break;
        // A chunk at 12 with 5 bytes ends at 25. If byte 25 is 0 it is taken as padding and the
        // header is read at 26; otherwise the header is read at 25 as an unpadded one. At least 8
        // bytes remain after the skip, so `rest` cannot wrap.
        if ((pos & 1) && chunk[0] == 0) {
            // A missing or extra pad byte after an odd-sized chunk.
            ++pos;
            --remaining;
            if (!headers.Read(pos, chunk, sizeof chunk)) break;
        }
        uint64_t rest = remaining - 8;
        uint32_t id = Get32(chunk);
        // A size that runs past the end is cut to what is there: 1000 claimed with 600 left gives
        // 600. This also keeps `remaining` from wrapping below.
        uint64_t size = std::min(SizeOf(id, Get32(chunk + 4)), rest);
        if (id != 0 && size != 0) {
            chunks_.push_back({id, size, pos, pos + 8, false});
        } else if (id == kChunkData && size == 0 && rest > 7) {
            // An unfinished recording: the data runs to the end unless a real chunk follows.
            uint8_t next[8];
            bool followed = false;
            if (headers.Read(pos + 8, next, sizeof next)) {
                uint64_t nextSize = SizeOf(Get32(next), Get32(next + 4));
                // The next chunk counts as real only if it has a body that fits. With `rest` at
                // 100, sizes from 1 to 92 do; 0 or 93 makes the data chunk take all 100 bytes.
                followed = nextSize != 0 && nextSize <= rest - 8;
            }
            if (!followed) {
                chunks_.push_back({kChunkData, rest, pos, pos + 8, true});
                size = rest;
            }
        }
        if (chunks_.size() > kMaxChunks) {
            status_ = kStatusUnreadable;
            return;
        }
        remaining = rest - size;
        pos += 8 + size;
    }
}

void RiffChunkReader::ReadDs64(IPlatformByteStream& in, uint64_t size) {
    // The body begins at 20, after the 12-byte file header and the 8-byte chunk header.
    Body body = ReadBody(in, 20, size);
    riffSize_ = body.U64(0);
    sizeTable_.emplace(kChunkData, body.U64(8));
    uint64_t tableLength = body.U32(24);
    // A table longer than the chunk is ignored as a whole; the RIFF and data sizes read above
    // remain in use. Each entry takes 12 bytes, a 4-byte id and an 8-byte size.
    if (kDs64BodySize + 12 * tableLength > size) return;
    for (uint64_t i = 0; i < tableLength; ++i)
        sizeTable_.emplace(body.U32(size_t(28 + 12 * i)), body.U64(size_t(32 + 12 * i)));
}

uint64_t RiffChunkReader::SizeOf(uint32_t id, uint32_t size32) const {
    auto it = sizeTable_.find(id);
    return it != sizeTable_.end() ? it->second : size32;
}

// Gives the first chunk with this id in file order, or null. The pointer refers to the reader's
// own list.
const RiffChunkInfo* RiffChunkReader::Find(uint32_t id) const {
    auto it = std::find_if(chunks_.begin(), chunks_.end(), [id](const RiffChunkInfo& c) { return c.id == id; });
    return it == chunks_.end() ? nullptr : &*it;
}

WaveFormatDescriptor RiffChunkReader::ParseFmt(IPlatformByteStream& in, const RiffChunkInfo& chunk,
                                               uint32_t* blockAlign) {
    WaveFormatDescriptor d;
    *blockAlign = 0;
    if (chunk.size > kMaxFmtChunkSize) {
        d.status = kFormatFmtTooLarge;
        return d;
    }
    Body body = ReadBody(in, chunk.dataPos, chunk.size);
    uint32_t tag = body.U16(0);
    uint32_t channels = body.U16(2);
    d.sampleRate = body.U32(4);
    d.channels = int32_t(channels);
    *blockAlign = body.U16(12);
    // A block of 6 bytes with 2 channels gives 3 bytes per sample. If the chunk is too short to
    // state its bits, the next line derives 24 from that.
    d.bytesPerSample = int32_t(channels > 0 ? *blockAlign / channels : *blockAlign);
    d.bitsPerSample = body.size() >= 16 ? int32_t(body.U16(14)) : d.bytesPerSample * 8;
    d.validBitsPerSample = d.bitsPerSample;
    uint32_t extraSize = body.U16(16);
    std::optional<int32_t> guidSubFormat;
    // The extensible layout needs 40 bytes: 18 up to the extra size and 22 more, with the GUID at
    // 24 to 39. A shorter body keeps its tag and is handled like a plain format below.
    if (tag == kFormatTagExtensible && body.size() >= 40) {
        std::array<uint8_t, 16> guid;
        std::copy(body.data() + 24, body.data() + 40, guid.begin());
        GuidMeaning meaning = InterpretSubFormatGuid(qelcore::utility::Guid(guid));
        // A GUID without a matching tag leaves the extensible tag in place.
        if (meaning.formatTag) tag = *meaning.formatTag;
        guidSubFormat = meaning.subFormat;
        d.validBitsPerSample = int32_t(body.U16(18));
        d.channelLabels = LabelsFromChannelMask(body.U32(20), channels);
        // Extra format bytes follow the 22 bytes of the extensible part.
        if (extraSize > 22 && 18 + extraSize <= body.size())
            d.extraFormatBytes.assign(body.data() + 40, body.data() + 18 + extraSize);
    } else if (18 + extraSize <= body.size()) {
        // Copied only when the body holds all of it: an extra size of 2 needs 20 bytes and yields
        // bytes 18 and 19.
        d.extraFormatBytes.assign(body.data() + 18, body.data() + 18 + extraSize);
    }
    d.formatTag = int32_t(tag);
    // The GUID decides for the ambisonic files; elsewhere the (replaced) tag does.
    d.subFormat = guidSubFormat ? *guidSubFormat : SubFormatFromTag(tag);
    d.status = kFormatValid;
    return d;
}

}  // namespace qelaudiofile
