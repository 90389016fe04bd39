/*
 * Creates and opens WAVE files and treats their audio as one run of sample bytes addressed by
 * offset, even when it is spread over several data chunks. The static functions of WaveFile check
 * the format and build an Impl for either writing or reading; the other methods forward to it or
 * answer from its fields. When writing, at most one chunk is open at a time, and a new one goes to
 * appendPos_, which moves on as each chunk ends. When reading, the chunk list of RiffChunkReader
 * is split into data and metadata chunks, and offsets are mapped onto the data chunks in file
 * order. File exceptions are turned into false, null or an error code, and a writer still open at
 * destruction is closed then.
 */
#include "rendering/WaveFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "qelcore/ByteStream.h"
#include "qelcore/DebugDatabase.h"
#include "qelcore/FileSupport.h"
#include "qelcore/Logging.h"
#include "rendering/RiffChunkReader.h"
#include "rendering/RiffChunkWriter.h"

namespace qelaudiofile {
namespace {

using qelcore::filesupport::File;
using qelcore::filesupport::file_exception;
using qelcore::filesupport::IPlatformByteStream;

// A data chunk of a file without RF64 must stay below this, because its size field has 32 bits.
constexpr uint64_t k4GiB = uint64_t(1) << 32;
// Upper bound of a single stream read: ReadSampleBytes splits longer requests, ReadMetadataChunk
// refuses them.
constexpr uint64_t kReadLimit = uint64_t(1) << 31;
// Sample offsets beyond this cannot be placed in a file (the position would overflow).
constexpr uint64_t kMaxSampleOffset = uint64_t(1) << 62;

// Stands for "no fmt chunk" where a format block is given with size 0.
constexpr uint8_t kNoFormatBlock = 0;

constexpr const char* kSpecifyFormatKey = "qelaudiofile.SpecifyWaveFormatStruct";
constexpr const char* kFormatSizeKey = "qelaudiofile.WaveFormatStructSize";

// Callers may pass null when they do not want the code.
void SetError(int32_t* error, int32_t code) {
    if (error) *error = code;
}

int OpenFlag(bool randomAccess) {
    return randomAccess ? qelcore::filesupport::kOpenRandomAccess : qelcore::filesupport::kOpenSequential;
}

void Put16(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    b[off] = uint8_t(v);
    b[off + 1] = uint8_t(v >> 8);
}
void Put32(std::vector<uint8_t>& b, size_t off, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[off + i] = uint8_t(v >> (8 * i));
}

// Chunks with these ids get no index in the metadata list, so callers cannot reach them through
// ReadMetadataChunk or GetMetadataChunkInfo.
bool IsExcludedFromMetadata(uint32_t id) {
    return id == kChunkJUNQ || id == kChunkFmt || id == kChunkDs64 || id == kChunkJUNK || id == kChunkFLLR ||
           id == kChunkData;
}

// Keeps the channel order, so comparing two results tests both the labels and their order.
std::vector<uint32_t> LabelNumbers(const qelmediatypes::AudioChannelLayout& layout) {
    std::vector<uint32_t> labels;
    labels.reserve(layout.size());
    for (const auto& d : layout) labels.push_back(d.label);
    return labels;
}

// Text without leading digits gives 0. The clamp comes before the cast because long can be wider
// than 32 bits, where a plain cast would wrap a large number.
int32_t ParseDecimal(const std::string& text) {
    long v = std::strtol(text.c_str(), nullptr, 10);
    return int32_t(std::clamp<long>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

// Holds the state of one file. A writing instance uses writer_ and the position fields after it, a
// reading one uses input_ and the chunk lists; the client format fields are filled in both cases.
class WaveFile::Impl {
public:
    ~Impl();

    /// A new file at `path` (an old one is removed first: the streams keep existing bytes, so
    /// an old, longer file would leave its tail behind). `block` non-null: the fmt chunk is
    /// that block (none when `blockSize` ≤ 0); null: it comes from `format`.
    static std::unique_ptr<Impl> CreateForWriting(const qelcore::UTF16String& path, const WaveFormatDescriptor& format,
                                                  int32_t sampleKind, bool randomAccess, const uint8_t* block,
                                                  int32_t blockSize, int32_t* error);

    bool InitForWriting(const File& file, const WaveFormatDescriptor& format, int32_t sampleKind, bool randomAccess,
                        const uint8_t* block, int32_t blockSize, int32_t* error);
    bool InitForReading(const File& file, const WaveFormatDescriptor& format, const RiffChunkReader& chunks,
                        uint32_t blockAlign, bool randomAccess, WaveFileOpenResult* result);

    bool WriteSampleBytes(uint64_t byteOffset, int32_t count, const void* data, int32_t* error);
    bool UpdateHeader();
    bool CloseDataChunk();
    bool Close();
    bool BeginChunk(uint32_t id);
    bool WriteChunkBytes(const void* data, int64_t size);
    bool EndChunk();

    bool ReadSampleBytes(uint64_t byteOffset, int64_t count, void* buffer);
    bool ReadMetadataChunk(int32_t index, uint64_t offset, int64_t count, void* buffer);
    bool GetMetadataChunkInfo(int32_t index, uint32_t* id, uint64_t* totalSize, double* placement) const;
    bool OpenReadStream();
    bool CloseReadStream();

    // Client sample format.
    uint32_t sampleRate_ = 0;
    int32_t channels_ = 0;
    int32_t bytesPerSample_ = 0;
    int32_t bitsPerSample_ = 0;
    int32_t sampleKind_ = 0;

    // Sum of the data chunk sizes, filled by InitForReading; it stays 0 while a file is being
    // written.
    uint64_t totalSampleBytes_ = 0;
    WaveFormatDescriptor format_;
    uint64_t fileSize_ = 0;
    // Start of the first data chunk's body and end of the last one's. Both stay 0 when the file
    // has no sample bytes, and GetMetadataChunkInfo relies on that.
    uint64_t firstDataPos_ = 0;
    uint64_t dataEnd_ = 0;
    std::vector<uint32_t> labels_;
    bool singleDataChunk_ = true;
    std::vector<RiffChunkInfo> dataChunks_;
    std::vector<RiffChunkInfo> metadataChunks_;
    File file_;
    // Null while the read stream is closed.
    std::unique_ptr<IPlatformByteStream> input_;
    bool randomAccess_ = false;

    RiffChunkWriter writer_;
    // The format the writing code works from; set by InitForWriting only.
    WaveFormatDescriptor writeFormat_;
    uint64_t dataHeaderPos_ = 0;  // 0: no data chunk open
    uint64_t metaHeaderPos_ = 0;  // 0: no metadata chunk open
    // Sample offset that the first body byte of the open data chunk stands for.
    uint64_t chunkStartOffset_ = 0;
    // In sequential mode the only offset the next write may have; in random access the furthest
    // end reached so far.
    uint64_t sampleBytesWritten_ = 0;
    // The furthest sample byte written into the open data chunk: a rewrite of an earlier
    // region never shrinks the chunk.
    uint64_t chunkEndOffset_ = 0;
    // Where the next chunk goes: after the last chunk ended and its pad byte.
    uint64_t appendPos_ = 0;
    // Stays true once a data chunk was begun. It decides where the offsets of a new chunk start
    // and whether Close must add an empty one.
    bool wroteDataChunk_ = false;

private:
    void WriteFmtFromDescriptor();
    void StartDataChunk(uint64_t byteOffset);
    void EndDataChunk();
    void EndMetadataChunk();
    uint64_t SampleFramesWritten() const;
};

// Returns null with the error code set when the old file cannot be removed or the new one cannot
// be started.
std::unique_ptr<WaveFile::Impl> WaveFile::Impl::CreateForWriting(const qelcore::UTF16String& path,
                                                                 const WaveFormatDescriptor& format,
                                                                 int32_t sampleKind, bool randomAccess,
                                                                 const uint8_t* block, int32_t blockSize,
                                                                 int32_t* error) {
    File file(path);
    try {
        if (file.Exists()) file.Delete();
    } catch (const file_exception&) {
        SetError(error, kWaveErrorCreate);
        return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (impl->InitForWriting(file, format, sampleKind, randomAccess, block, blockSize, error)) return impl;
    // InitForWriting has closed its streams by now, so the file is no longer held open here. A
    // failed delete is ignored: the code it set already tells the caller what went wrong.
    try {
        if (file.Exists()) file.Delete();  // our own half-written file
    } catch (const file_exception&) {
    }
    return nullptr;
}

// A caller that needs to know whether the last bytes and sizes reached the disk must call Close
// itself, since its result is lost here.
WaveFile::Impl::~Impl() {
    input_.reset();
    if (writer_.IsOpen()) Close();
}

// Leaves the file with its RIFF header, the optional RF64 reserve and the fmt chunk, in that
// order. No data chunk is begun yet, so metadata chunks can still be placed before the audio.
bool WaveFile::Impl::InitForWriting(const File& file, const WaveFormatDescriptor& format, int32_t sampleKind,
                                    bool randomAccess, const uint8_t* block, int32_t blockSize, int32_t* error) {
    file_ = file;
    format_ = format;
    writeFormat_ = format;
    randomAccess_ = randomAccess;
    sampleRate_ = format.sampleRate;
    channels_ = format.channels;
    bytesPerSample_ = format.bytesPerSample;
    bitsPerSample_ = format.bitsPerSample;
    sampleKind_ = sampleKind;
    labels_ = format.channelLabels;
    try {
        if (!file.Exists()) file.Create();
        writer_.Open(file, OpenFlag(randomAccess), format.rf64Mode == kRF64Allowed);
        // Three cases: a block with a positive size is stored as given, a null block has the chunk
        // built from the descriptor, and a block with size 0 or less leaves the file without a fmt
        // chunk.
        if (block && blockSize > 0) {
            uint64_t h = writer_.BeginChunk(kChunkFmt);
            writer_.Write(block, uint64_t(blockSize));
            writer_.EndChunk(h, writer_.CurPos());
        } else if (!block) {
            WriteFmtFromDescriptor();
        }
        appendPos_ = writer_.CurPos();
        return true;
    } catch (const file_exception&) {
        SetError(error, kWaveErrorCreate);
        // Closes the streams so that CreateForWriting can delete the file. A second failure adds
        // nothing to the one being reported.
        try {
            writer_.Close(0);
        } catch (const file_exception&) {
        }
        return false;
    }
}

// Chooses one of the fmt layouts by its size in bytes, fills the fixed fields and appends the
// extra format bytes where the layout has room for them.
void WaveFile::Impl::WriteFmtFromDescriptor() {
    const WaveFormatDescriptor& d = writeFormat_;
    SubFormatInfo sub = SubFormatForWriting(d.subFormat);
    ChannelMaskResult mask = ChannelMaskFromLabels(d.channelLabels);
    bool ambisonic = d.subFormat == kSubFormatAmbisonicPCM || d.subFormat == kSubFormatAmbisonicFloat;
    const bool hasExtra = !d.extraFormatBytes.empty();
    const int32_t plainSize = hasExtra ? 18 : 16;
    int32_t size = 40;
    // The 40-byte extensible form is needed when the channel mask or the sub-format GUID carries
    // information. Labels that do not all map to mask bits, and ordinary mono or stereo, use the
    // plain form instead. Ambisonic sound with unmapped labels stays at 40, as its GUID tells it
    // apart.
    if (!mask.allMapped && !ambisonic)
        size = plainSize;
    else if (d.channelLabels == LabelNumbers(qelmediatypes::CreateStereoChannelLayout()) ||
             d.channelLabels == LabelNumbers(qelmediatypes::CreateMonoChannelLayout()))
        size = plainSize;
    // A debug setting can force another size. The chosen size is the default of the lookup, so a
    // missing entry changes nothing.
    if (qelcore::debug::GetDebugFlag(kSpecifyFormatKey, false))
        size = ParseDecimal(qelcore::debug::DebugDatabase::Instance().GetEntry(kFormatSizeKey, std::to_string(size)));

    const uint32_t blockAlign = uint32_t(d.channels) * uint32_t(d.bytesPerSample);
    std::vector<uint8_t> body;
    // A forced size may fit no layout: 20 writes the extra bytes alone, while 0 or 17 writes an
    // empty fmt chunk.
    size_t header = 0;  // bytes of the fixed fields; the extra bytes follow when kept
    bool withExtra = false;
    if (size == 14 || size == 16) {
        header = size_t(size);
    } else if (size == 18 || size == 40) {
        header = size_t(size);
        withExtra = true;
    } else if (size >= 18) {
        withExtra = true;  // only the extra format bytes
    }
    body.assign(header, 0);
    // The fields build on each other: 14 bytes hold the tag, channels, rates and block align, and
    // 16 add the bits per sample. Stereo with 2-byte samples at 48000 Hz gives block align 4 and
    // 192000 bytes per second.
    if (header >= 14) {
        Put16(body, 0, size == 40 ? kFormatTagExtensible : sub.formatTag);
        Put16(body, 2, uint32_t(d.channels));
        Put32(body, 4, d.sampleRate);
        Put32(body, 8, uint32_t(uint64_t(blockAlign) * d.sampleRate));
        Put16(body, 12, blockAlign);
    }
    if (header >= 16) Put16(body, 14, uint32_t(d.bitsPerSample));
    // The 18-byte form ends with the length of the extra bytes. With the extra bytes {1, 0} it
    // stores 2, and the chunk body becomes 20 bytes long.
    if (header == 18) Put16(body, 16, uint32_t(d.extraFormatBytes.size()));
    if (header == 40) {
        // The 22 counts the extensible fields that follow: 2 bytes of valid bits, 4 of channel
        // mask and 16 of GUID. Extra bytes come after them and add to it, so two of them give 24.
        Put16(body, 16, uint32_t(22 + d.extraFormatBytes.size()));
        Put16(body, 18, uint32_t(d.validBitsPerSample));
        Put32(body, 20, mask.mask);
        const auto& guid = sub.guid.Bytes();
        std::copy(guid.begin(), guid.end(), body.begin() + 24);
    }
    if (withExtra) body.insert(body.end(), d.extraFormatBytes.begin(), d.extraFormatBytes.end());

    uint64_t h = writer_.BeginChunk(kChunkFmt);
    writer_.Write(body.data(), body.size());
    writer_.EndChunk(h, writer_.CurPos());
}

// Feeds the sample count of the ds64 chunk. A trailing part of a frame is dropped: 4098 bytes in
// 4-byte frames count as 1024. Without a known frame size the result is 0, which also avoids
// dividing by zero.
uint64_t WaveFile::Impl::SampleFramesWritten() const {
    uint64_t frameBytes = uint64_t(std::max(writeFormat_.channels, 0)) * uint64_t(std::max(writeFormat_.bytesPerSample, 0));
    return frameBytes == 0 ? 0 : sampleBytesWritten_ / frameBytes;
}

// Needs appendPos_ to be up to date, so a chunk that is still open must be ended first. The header
// position can never be 0, as the RIFF header lies there; that is why 0 can mean that no chunk is
// open.
void WaveFile::Impl::StartDataChunk(uint64_t byteOffset) {
    writer_.SetCurPos(appendPos_);
    dataHeaderPos_ = writer_.BeginChunk(kChunkData);
    // The first chunk holds offsets from 0 (random access may begin anywhere); a later one
    // starts at the offset of the write that opened it.
    chunkStartOffset_ = wroteDataChunk_ ? byteOffset : 0;
    chunkEndOffset_ = chunkStartOffset_;
    wroteDataChunk_ = true;
}

// Takes the end from the furthest byte written, not from the stream position, which may sit
// earlier after a rewrite. A header at 36 with 1001 bytes ends at 1045, and the pad byte puts
// appendPos_ at 1046. dataHeaderPos_ is left set, so the caller decides whether the chunk goes on
// or is closed.
void WaveFile::Impl::EndDataChunk() {
    writer_.EndChunk(dataHeaderPos_, dataHeaderPos_ + 8 + (chunkEndOffset_ - chunkStartOffset_));
    appendPos_ = writer_.CurPos();
}

// Unlike sample data, metadata is written straight on, so the stream position marks its end. The
// lower bound of header plus 8 keeps the computed size from going below zero.
void WaveFile::Impl::EndMetadataChunk() {
    writer_.EndChunk(metaHeaderPos_, std::max(writer_.CurPos(), metaHeaderPos_ + 8));
    appendPos_ = writer_.CurPos();
    metaHeaderPos_ = 0;
}

// Places bytes by their offset in the whole audio, opening, continuing or splitting data chunks as
// needed. Sequential files accept only the offset where the last write ended; random access files
// may rewrite bytes within the open chunk or go past its end.
bool WaveFile::Impl::WriteSampleBytes(uint64_t o, int32_t n, const void* data, int32_t* error) {
    SetError(error, kWaveErrorNone);
    if (!writer_.IsOpen() || (!randomAccess_ && o != sampleBytesWritten_)) {
        SetError(error, kWaveErrorNotWritable);
        return false;
    }
    // With the offset held to 2^62 and the count to 31 bits, none of the sums below can wrap
    // around. A null pointer is accepted with a count of 0.
    if (n < 0 || (n > 0 && !data) || o > kMaxSampleOffset) {
        SetError(error, kWaveErrorSampleWrite);
        return false;
    }
    try {
        // An open metadata chunk has to end first, because that sets appendPos_, where
        // StartDataChunk puts the new header.
        if (metaHeaderPos_) EndMetadataChunk();
        if (dataHeaderPos_ == 0) StartDataChunk(o);
        if (o < chunkStartOffset_) {  // before the open chunk: that region is closed
            SetError(error, kWaveErrorNotWritable);
            return false;
        }
        // Without RF64 the audio goes on in a new data chunk before the open one can reach 4 GiB.
        // In a chunk that starts at 0, a write of 296 bytes at 4294967000 would end at exactly
        // 4294967296, so it opens a new chunk whose offsets start at 4294967000.
        if (writeFormat_.rf64Mode != kRF64Allowed && (o - chunkStartOffset_) + uint64_t(n) >= k4GiB) {
            EndDataChunk();
            StartDataChunk(o);
        }
        uint64_t target = dataHeaderPos_ + 8 + (o - chunkStartOffset_);
        // The position differs after a jump in random access, and also after UpdateHeader ended
        // the chunk on an odd size: the pad byte is then overwritten by the samples that follow.
        if (writer_.CurPos() != target) writer_.SetCurPos(target);
        writer_.Write(data, uint64_t(n));
        chunkEndOffset_ = std::max(chunkEndOffset_, o + uint64_t(n));
        // A rewrite must not lower the total: 100 bytes written at offset 0 after 1000 bytes leave
        // it at 1000.
        sampleBytesWritten_ = randomAccess_ ? std::max(sampleBytesWritten_, o + uint64_t(n))
                                            : sampleBytesWritten_ + uint64_t(n);
        return true;
    } catch (const file_exception&) {
        SetError(error, kWaveErrorSampleWrite);
        return false;
    }
}

// Brings the sizes on disk up to date in the middle of writing. The data chunk gets its size so
// far but dataHeaderPos_ is kept, so the next write goes on in the same chunk and a later call
// patches the size again.
bool WaveFile::Impl::UpdateHeader() {
    if (!writer_.IsOpen()) return false;
    try {
        if (dataHeaderPos_) EndDataChunk();
        writer_.UpdateRiffHeader(SampleFramesWritten());
        return true;
    } catch (const file_exception&) {
        return false;
    }
}

// Clearing dataHeaderPos_ is what separates this from UpdateHeader: the next sample write opens
// another data chunk, which begins at the offset of that write. Returns true also when no data
// chunk was open.
bool WaveFile::Impl::CloseDataChunk() {
    if (!writer_.IsOpen()) return false;
    try {
        if (dataHeaderPos_) EndDataChunk();
        dataHeaderPos_ = 0;
        return true;
    } catch (const file_exception&) {
        return false;
    }
}

// Ends whatever chunk is open, makes sure there is a data chunk and has the writer finish the RIFF
// header. A second call returns false because the writer is no longer open.
bool WaveFile::Impl::Close() {
    if (!writer_.IsOpen()) return false;
    bool ok = true;
    try {
        if (metaHeaderPos_) EndMetadataChunk();
        if (dataHeaderPos_) EndDataChunk();
        if (!wroteDataChunk_) {  // a file without frames still has its (empty) data chunk
            StartDataChunk(sampleBytesWritten_);
            EndDataChunk();
        }
    } catch (const file_exception&) {
        ok = false;
    }
    // Runs in its own try block so that the streams are closed even when ending a chunk failed.
    // The result still reports that earlier failure.
    try {
        writer_.Close(SampleFramesWritten());
    } catch (const file_exception&) {
        ok = false;
    }
    dataHeaderPos_ = 0;
    metaHeaderPos_ = 0;
    return ok;
}

// Starts a metadata chunk after the last chunk. An open chunk of either kind is ended first, so
// audio written later goes into a new data chunk.
bool WaveFile::Impl::BeginChunk(uint32_t id) {
    if (!writer_.IsOpen()) return false;
    try {
        if (metaHeaderPos_) EndMetadataChunk();
        if (dataHeaderPos_) {
            EndDataChunk();
            dataHeaderPos_ = 0;
        }
        writer_.SetCurPos(appendPos_);
        metaHeaderPos_ = writer_.BeginChunk(id);
        return true;
    } catch (const file_exception&) {
        return false;
    }
}

// Appends to the chunk that BeginChunk opened and fails when there is none. Sample writes and
// CloseDataChunk never go through here.
bool WaveFile::Impl::WriteChunkBytes(const void* data, int64_t size) {
    if (!writer_.IsOpen() || metaHeaderPos_ == 0 || size < 0 || (size > 0 && !data)) return false;
    try {
        writer_.Write(data, uint64_t(size));
        return true;
    } catch (const file_exception&) {
        return false;
    }
}

// Returns false when no metadata chunk is open, for example after a sample write has already ended
// it.
bool WaveFile::Impl::EndChunk() {
    if (!writer_.IsOpen() || metaHeaderPos_ == 0) return false;
    try {
        EndMetadataChunk();
        return true;
    } catch (const file_exception&) {
        return false;
    }
}

// Takes over the parsed format and the chunk list, adjusts the sample kind and size to what the
// read converter needs, and refuses formats whose frame size does not add up. On false,
// result->error is set.
bool WaveFile::Impl::InitForReading(const File& file, const WaveFormatDescriptor& format,
                                    const RiffChunkReader& chunks, uint32_t blockAlign, bool randomAccess,
                                    WaveFileOpenResult* result) {
    file_ = file;
    format_ = format;
    sampleRate_ = format.sampleRate;
    channels_ = format.channels;
    bytesPerSample_ = format.bytesPerSample;
    bitsPerSample_ = format.bitsPerSample;
    labels_ = format.channelLabels;
    const int32_t sub = format.subFormat;
    sampleKind_ = (sub == kSubFormatFloat || sub == kSubFormatAmbisonicFloat) ? kSampleKindFloat : kSampleKindInteger;
    randomAccess_ = randomAccess;

    // File order matters: the data chunks are read as one continuous run, and the metadata index
    // follows the same order.
    for (const auto& c : chunks.Chunks()) {
        if (c.id == kChunkData) {
            dataChunks_.push_back(c);
            totalSampleBytes_ += c.size;
        } else if (!IsExcludedFromMetadata(c.id)) {
            metadataChunks_.push_back(c);
        }
    }
    if (totalSampleBytes_ != 0) {
        firstDataPos_ = dataChunks_.front().dataPos;
        dataEnd_ = dataChunks_.back().dataPos + dataChunks_.back().size;
    }
    fileSize_ = chunks.FileSize();

    // CreateWithAudioFormat stores the 24-bit range float kind as 24-bit PCM in 4 bytes. Here that
    // pattern is turned back into the kind, with 32 bits reported to the client.
    if (bytesPerSample_ == 4 && bitsPerSample_ == 24 && sub == kSubFormatPCM) {
        sampleKind_ = kSampleKindFloat24Range;
        bitsPerSample_ = 32;
    }
    // This must follow the test above, which may just have set the bits to 32: a file with both
    // patterns ends up as the 16-bit range kind.
    if (format.extraFormatBytes == std::vector<uint8_t>{1, 0} && bitsPerSample_ == 32 && sub == kSubFormatPCM)
        sampleKind_ = kSampleKindFloat16Range;
    // A missing sample size is taken from the bits, so 16 bits give 2 bytes, but that is accepted
    // only when the stored block align is 0. Otherwise the block align must match: 2 channels of 3
    // bytes pass with 6 and fail with 7.
    const bool frameFromBlockAlign = bytesPerSample_ != 0;
    if (bytesPerSample_ == 0) bytesPerSample_ = bitsPerSample_ / 8;
    // A frame must be whole samples of every channel: a block align that does not divide
    // by the channel count, or none, means a corrupt channel count or sample size.
    if (channels_ <= 0 || bytesPerSample_ <= 0 ||
        (blockAlign != 0 && (!frameFromBlockAlign || blockAlign != uint32_t(channels_) * uint32_t(bytesPerSample_)))) {
        result->error = kWaveErrorUnusableFormat;
        return false;
    }
    if (dataChunks_.size() > 1) singleDataChunk_ = false;
    if (sub == kSubFormatAmbisonicPCM || sub == kSubFormatAmbisonicFloat) {
        // Ambisonic files get fixed labels for their first channels. A short label list is filled
        // up with 0 first, so that the indexes below exist; channels after the fourth keep their
        // own label or that 0.
        if (labels_.size() < size_t(channels_)) labels_.resize(size_t(channels_), 0);
        for (int32_t c = 0; c < 3 && c < channels_; ++c) labels_[size_t(c)] = kAmbisonicLabels[size_t(c)];
        // The fourth label is given whenever there is a fourth channel, except in a
        // five-channel file, which keeps the label it has.
        if (channels_ >= 4 && channels_ != 5) labels_[3] = kAmbisonicLabels[3];
    }
    // A failure is only logged, since the format can still be queried and ReadSampleBytes tries to
    // open the stream again.
    OpenReadStream();
    return true;
}

// Does nothing when the stream is already open. A file exception is logged and gives false.
bool WaveFile::Impl::OpenReadStream() {
    if (input_) return true;
    try {
        input_ = std::make_unique<IPlatformByteStream>(file_, OpenFlag(randomAccess_));
        return true;
    } catch (const file_exception& e) {
        qelcore::logging::LogException("qelaudiofile::WaveFile::Impl::OpenReadStream", e);
        return false;
    }
}

// Releases the file between reads. ReadSampleBytes reopens the stream by itself, but
// ReadMetadataChunk fails until it is open again.
bool WaveFile::Impl::CloseReadStream() {
    input_.reset();
    return true;
}

// Reads across chunk borders by finding, for each piece, the data chunk that holds the offset.
// With chunks of 100 and 50 bytes, 30 bytes from offset 90 come as 10 from the first and 20 from
// the second. It returns false when the range runs past the audio, and the pieces read before that
// are then already in the buffer.
bool WaveFile::Impl::ReadSampleBytes(uint64_t offset, int64_t count, void* buffer) {
    if (count < 0) return false;
    if (!input_ && !OpenReadStream()) return false;
    if (!buffer) return false;
    auto* out = static_cast<uint8_t*>(buffer);
    uint64_t left = uint64_t(count);
    try {
        while (left > 0) {
            const RiffChunkInfo* chunk = nullptr;
            uint64_t base = 0;
            // base is the audio offset where chunk c begins. Empty chunks hold no offset and are
            // passed over.
            for (const auto& c : dataChunks_) {
                if (offset - base < c.size && offset >= base) {
                    chunk = &c;
                    break;
                }
                base += c.size;
            }
            if (!chunk) return false;
            uint64_t within = offset - base;
            // A piece ends at the request, the read limit or the chunk border, whichever comes
            // first. It is at least 1 byte, so the loop always advances.
            uint64_t n = std::min({left, kReadLimit, chunk->size - within});
            input_->CurPos(chunk->dataPos + within);
            if (input_->ReadBlock(out, n) != n) return false;
            offset += n;
            out += n;
            left -= n;
        }
        return true;
    } catch (const file_exception& e) {
        qelcore::logging::LogException("qelaudiofile::WaveFile::Impl::ReadSampleBytes", e);
        return false;
    }
}

// Offsets count from the chunk header, so 0 reads the id and size fields and 8 is the first body
// byte. A chunk with a 20-byte body therefore offers 28 bytes.
bool WaveFile::Impl::ReadMetadataChunk(int32_t index, uint64_t offset, int64_t count, void* buffer) {
    if (index < 0 || size_t(index) >= metadataChunks_.size() || !input_ || !buffer) return false;
    const RiffChunkInfo& c = metadataChunks_[size_t(index)];
    const uint64_t total = c.size + 8;
    // The count is compared with what is left after the offset, so their sum is never formed and
    // cannot overflow.
    if (count < 0 || uint64_t(count) >= kReadLimit || offset > total || uint64_t(count) > total - offset)
        return false;
    try {
        input_->CurPos(c.headerPos + offset);
        return input_->ReadBlock(buffer, uint64_t(count)) == uint64_t(count);
    } catch (const file_exception& e) {
        qelcore::logging::LogException("qelaudiofile::WaveFile::Impl::ReadMetadataChunk", e);
        return false;
    }
}

// Besides id and size, gives a relative place in the file. Chunks before the audio fall in the
// lower half, those after it in the upper half. Each output pointer may be null.
bool WaveFile::Impl::GetMetadataChunkInfo(int32_t index, uint32_t* id, uint64_t* totalSize,
                                          double* placement) const {
    if (index < 0 || size_t(index) >= metadataChunks_.size()) return false;
    const RiffChunkInfo& c = metadataChunks_[size_t(index)];
    double where = 1.0;
    // With audio from 1000 to 5000 in a file of 9000 bytes, a chunk at 7000 gives 0.5 + 0.5 * 2000
    // / 4000 = 0.75, and one at 36 gives 0.5 * 36 / 9000 = 0.002. The comparison with fileSize_
    // prevents a division by zero; such cases keep the 1.0.
    if (c.dataPos > firstDataPos_ && c.dataPos != dataEnd_ && fileSize_ != dataEnd_)
        where = 0.5 + 0.5 * (double(c.dataPos) - double(dataEnd_)) / (double(fileSize_) - double(dataEnd_));
    else if (c.dataPos <= firstDataPos_ && firstDataPos_ != 0)
        where = 0.5 * double(c.dataPos) / double(fileSize_);
    if (id) *id = c.id;
    if (totalSize) *totalSize = c.size + 8;
    if (placement) *placement = where;
    return true;
}

// ---- WaveFile ----

WaveFile::WaveFile(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because the unique_ptr needs the complete Impl to destroy it. That also closes a
// file still being written.
WaveFile::~WaveFile() = default;

// Translates the client's sample kind into a fmt description and checks it before CreateForWriting
// runs, so a refused format leaves an existing file at the path untouched.
std::unique_ptr<WaveFile> WaveFile::CreateWithAudioFormat(const qelcore::UTF16String& path, uint32_t sampleRate,
                                                          uint32_t channels, int32_t bytesPerSample,
                                                          int32_t bitsPerSample, int32_t sampleKind,
                                                          const qelmediatypes::AudioChannelLayout& labels,
                                                          int32_t allowRF64, int32_t* error, bool randomAccess) {
    SetError(error, kWaveErrorNone);
    WaveFormatDescriptor d;
    d.status = kFormatValid;
    d.sampleRate = sampleRate;
    d.channels = int32_t(std::min<uint32_t>(channels, 0x7FFFFFFF));
    d.bytesPerSample = bytesPerSample;
    d.bitsPerSample = bitsPerSample;
    d.subFormat = kSubFormatUnknown;
    d.validBitsPerSample = bitsPerSample;
    d.channelLabels = LabelNumbers(labels);
    // Only the lowest bit counts: 0 gives mode 1 and 1 gives mode 2, while 2 is treated like 0.
    d.rf64Mode = (allowRF64 & 1) + 1;
    // The first label alone decides whether the sound counts as ambisonic.
    const bool ambisonicLabels = !d.channelLabels.empty() && d.channelLabels.front() == kAmbisonicLabels[0];
    switch (sampleKind) {
        case kSampleKindInteger: d.subFormat = ambisonicLabels ? kSubFormatAmbisonicPCM : kSubFormatPCM; break;
        case kSampleKindFloat: d.subFormat = ambisonicLabels ? kSubFormatAmbisonicFloat : kSubFormatFloat; break;
        // Stored as PCM with the extra bytes {1, 0} as the mark that InitForReading looks for.
        case kSampleKindFloat16Range:
            d.extraFormatBytes = {1, 0};
            d.subFormat = kSubFormatPCM;
            break;
        // Replaces the caller's sizes with 24 bits in 4 bytes, the combination by which
        // InitForReading recognizes this kind.
        case kSampleKindFloat24Range:
            d.bitsPerSample = 24;
            d.bytesPerSample = 4;
            d.subFormat = kSubFormatPCM;
            d.validBitsPerSample = 24;
            break;
        default: SetError(error, kWaveErrorUnusableFormat); return nullptr;
    }
    // The fmt fields are 16 bits wide: a frame that does not fit would be stored truncated.
    if (channels == 0 || d.bytesPerSample <= 0 || uint64_t(channels) * uint64_t(d.bytesPerSample) > 0xFFFF ||
        d.bitsPerSample <= 0 || d.bitsPerSample > 0xFFFF) {
        // With 2-byte samples, 32767 channels make a frame of 65534 bytes and pass; 32768 make
        // 65536 and are refused.
        SetError(error, kWaveErrorUnusableFormat);
        return nullptr;
    }
    auto impl = Impl::CreateForWriting(path, d, sampleKind, randomAccess, nullptr, 0, error);
    return impl ? std::unique_ptr<WaveFile>(new WaveFile(std::move(impl))) : nullptr;
}

// Stores the caller's fmt bytes without looking at them. A block size of 0 or less makes a file
// without a fmt chunk.
std::unique_ptr<WaveFile> WaveFile::CreateWithFormatBlock(const qelcore::UTF16String& path, const uint8_t* block,
                                                          int32_t blockSize, int32_t* error, bool randomAccess) {
    SetError(error, kWaveErrorNone);
    if (!block && blockSize > 0) {
        SetError(error, kWaveErrorUnusableFormat);
        return nullptr;
    }
    WaveFormatDescriptor d;  // unknown apart from its block; no RF64 reserve
    // A null block would make InitForWriting build the chunk from the empty descriptor, so a
    // non-null placeholder is passed instead. Its byte is never written, as the size is then not
    // positive.
    auto impl = Impl::CreateForWriting(path, d, 0, randomAccess, block ? block : &kNoFormatBlock, blockSize, error);
    return impl ? std::unique_ptr<WaveFile>(new WaveFile(std::move(impl))) : nullptr;
}

// Walks the chunks, parses the first fmt chunk and lets only PCM and float formats through to
// InitForReading. Each failure returns null with its own reason in the result.
std::unique_ptr<WaveFile> WaveFile::Open(const qelcore::UTF16String& path, WaveFileOpenResult* result,
                                         bool randomAccess) {
    WaveFileOpenResult local;
    // A local result stands in for a missing one, so the code below can write to it without
    // checks.
    if (!result) result = &local;
    *result = {};
    File file(path);
    if (!file.Exists()) {
        result->error = kWaveErrorFileNotFound;
        return nullptr;
    }
    RiffChunkReader chunks(randomAccess);
    int32_t status = chunks.Walk(file);
    if (status != 0 || chunks.FormType() != kChunkWAVE) {
        // A readable RIFF file of another form type has status 0 and counts as not WAVE, like a
        // file that is not RIFF; a positive status means the chunk list could not be read.
        result->error = status == RiffChunkReader::kStatusNotRiff || status == 0 ? kWaveErrorNotWave
                                                                                 : kWaveErrorChunkList;
        return nullptr;
    }
    WaveFormatDescriptor format;
    uint32_t blockAlign = 0;
    if (const RiffChunkInfo* fmt = chunks.Find(kChunkFmt)) {
        try {
            // This stream lives only for the parse; InitForReading opens the one that stays.
            IPlatformByteStream in(file, OpenFlag(randomAccess));
            format = RiffChunkReader::ParseFmt(in, *fmt, &blockAlign);
        } catch (const file_exception& e) {
            qelcore::logging::LogException("qelaudiofile::WaveFile::Open", e);
            result->error = kWaveErrorChunkList;
            return nullptr;
        }
    } else {
        format.status = kFormatNoFmtChunk;
    }
    // The parse status is checked first, because the sub-format means something only in a valid
    // fmt chunk.
    switch (format.status) {
        case kFormatValid: break;
        case kFormatNoFmtChunk: result->error = kWaveErrorNoFmt; return nullptr;
        case kFormatFmtTooLarge: result->error = kWaveErrorFmtTooLarge; return nullptr;
        default: result->error = kWaveErrorUnusableFormat; return nullptr;
    }
    switch (format.subFormat) {
        case kSubFormatPCM:
        case kSubFormatFloat:
        case kSubFormatAmbisonicPCM:
        case kSubFormatAmbisonicFloat: break;
        case kSubFormatMSADPCM: result->error = kWaveErrorMSADPCM; return nullptr;
        case kSubFormatIMAADPCM: result->error = kWaveErrorIMAADPCM; return nullptr;
        case kSubFormatALaw: result->error = kWaveErrorALaw; return nullptr;
        case kSubFormatMuLaw: result->error = kWaveErrorMuLaw; return nullptr;
        case kSubFormatGSM610: result->error = kWaveErrorGSM610; return nullptr;
        default:
            // For a format without an error code of its own, the caller gets the raw tag as
            // detail.
            result->error = kWaveErrorFormatTag;
            result->detail = format.formatTag;
            return nullptr;
    }
    auto impl = std::make_unique<Impl>();
    if (!impl->InitForReading(file, format, chunks, blockAlign, randomAccess, result)) return nullptr;
    return std::unique_ptr<WaveFile>(new WaveFile(std::move(impl)));
}

bool WaveFile::WriteSampleBytes(uint64_t byteOffset, int32_t count, const void* data, int32_t* error) {
    return impl_->WriteSampleBytes(byteOffset, count, data, error);
}
bool WaveFile::UpdateHeader() { return impl_->UpdateHeader(); }
bool WaveFile::CloseDataChunk() { return impl_->CloseDataChunk(); }
bool WaveFile::Close() { return impl_->Close(); }
bool WaveFile::BeginChunk(uint32_t id) { return impl_->BeginChunk(id); }
bool WaveFile::WriteChunkBytes(const void* data, int64_t size) { return impl_->WriteChunkBytes(data, size); }
bool WaveFile::EndChunk() { return impl_->EndChunk(); }

bool WaveFile::ReadSampleBytes(uint64_t byteOffset, int64_t count, void* buffer) {
    return impl_->ReadSampleBytes(byteOffset, count, buffer);
}
bool WaveFile::ReadMetadataChunk(int32_t index, uint64_t offset, int64_t count, void* buffer) {
    return impl_->ReadMetadataChunk(index, offset, count, buffer);
}
bool WaveFile::GetMetadataChunkInfo(int32_t index, uint32_t* id, uint64_t* totalSize, double* placement) const {
    return impl_->GetMetadataChunkInfo(index, id, totalSize, placement);
}
// Counts only the listed metadata chunks; valid indexes run from 0 to one less than this.
int32_t WaveFile::GetMetadataChunkCount() const { return int32_t(impl_->metadataChunks_.size()); }
ReadConverter WaveFile::GetReadConverter() const {
    // The qualified name selects the namespace function, since the plain name would find this
    // method. It gets the adjusted values, so 24-bit PCM in 4 bytes arrives as 32 bits with its
    // float kind.
    return qelaudiofile::GetReadConverter(impl_->bytesPerSample_, impl_->bitsPerSample_, impl_->sampleKind_);
}
bool WaveFile::OpenReadStream() { return impl_->OpenReadStream(); }
bool WaveFile::CloseReadStream() { return impl_->CloseReadStream(); }
// Only the last data chunk is asked, as no other chunk can follow one that takes the rest of the
// file.
bool WaveFile::IsDataLengthToFileEnd() const {
    return !impl_->dataChunks_.empty() && impl_->dataChunks_.back().sizeToFileEnd;
}
bool WaveFile::HasSingleDataChunk() const { return impl_->singleDataChunk_; }

uint32_t WaveFile::GetSampleRate() const { return impl_->sampleRate_; }
int32_t WaveFile::GetNumChannels() const { return impl_->channels_; }
int32_t WaveFile::GetBytesPerSample() const { return impl_->bytesPerSample_; }
int32_t WaveFile::GetBitsPerSample() const { return impl_->bitsPerSample_; }
int32_t WaveFile::GetSampleType() const { return impl_->sampleKind_; }
// Based on the data chunks found when the file was opened, so it gives 0 for a file being written.
// An incomplete last frame is not counted: 1001 bytes of 2-byte stereo are 250 frames.
uint64_t WaveFile::GetNumSampleFrames() const {
    if (impl_->bytesPerSample_ <= 0 || impl_->channels_ <= 0) return 0;
    return impl_->totalSampleBytes_ / uint64_t(impl_->bytesPerSample_) / uint64_t(impl_->channels_);
}
// The description as parsed or requested, without the changes made by InitForReading, so its bits
// per sample can be 24 where GetBitsPerSample gives 32.
WaveFormatDescriptor WaveFile::GetFormat() const { return impl_->format_; }
// Includes the fixed ambisonic labels, which the descriptor from GetFormat does not receive.
std::vector<uint32_t> WaveFile::GetChannelLabels() const { return impl_->labels_; }

}  // namespace qelaudiofile
