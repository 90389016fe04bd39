#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "qelcore/FileSupport.h"

namespace qelcore::filesupport {

/// Open flags of the platform streams: the access pattern the caller announces.
inline constexpr int kOpenSequential = 1;
inline constexpr int kOpenRandomAccess = 2;

/// Output over one POSIX descriptor. Writes are positioned (pwrite), so several streams over
/// the same descriptor never disturb each other's position. Existing content is kept.
class OPlatformByteStream {
public:
    OPlatformByteStream(const File& file, int openFlags);
    ~OPlatformByteStream();
    OPlatformByteStream(const OPlatformByteStream&) = delete;
    OPlatformByteStream& operator=(const OPlatformByteStream&) = delete;

    /// Writes at the current position and advances it.
    void Write(const void* data, uint64_t size);
    /// Writes at `pos` without moving the current position.
    void WriteAt(uint64_t pos, const void* data, uint64_t size);
    uint64_t CurPos() const { return pos_; }
    void SetCurPos(uint64_t pos) { pos_ = pos; }
    uint64_t Length() const;
    /// Forces the written data to the device.
    void Sync();
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t pos_ = 0;
};

/// A write buffer over a platform stream. Its position is its own; it flushes before its
/// length is read, before a seek away from its end, and when destroyed.
class OBufferedByteStream {
public:
    explicit OBufferedByteStream(OPlatformByteStream& raw, size_t bufferSize = 32768, size_t blockSize = 4096);
    /// Flushes; a failure here is lost, so callers flush explicitly when the result matters.
    ~OBufferedByteStream();
    OBufferedByteStream(const OBufferedByteStream&) = delete;
    OBufferedByteStream& operator=(const OBufferedByteStream&) = delete;

    void Write(const void* data, uint64_t size);
    uint64_t CurPos() const { return base_ + fill_; }
    void SetCurPos(uint64_t pos);
    uint64_t Length();
    void Flush();

private:
    OPlatformByteStream& raw_;
    std::vector<uint8_t> buffer_;
    size_t block_;
    uint64_t base_;  // file position of buffer_[0]
    size_t fill_ = 0;
};

/// Input over one POSIX descriptor.
class IPlatformByteStream {
public:
    IPlatformByteStream(const File& file, int openFlags);
    ~IPlatformByteStream();
    IPlatformByteStream(const IPlatformByteStream&) = delete;
    IPlatformByteStream& operator=(const IPlatformByteStream&) = delete;

    /// Reads up to `size` bytes at the current position and answers the bytes read (fewer at
    /// the end of the file). Throws file_exception on a read error.
    uint64_t ReadBlock(void* buffer, uint64_t size);
    uint64_t CurPos() const { return pos_; }
    void CurPos(uint64_t pos) { pos_ = pos; }
    uint64_t Length() const;

private:
    std::filesystem::path path_;
    int fd_ = -1;
    uint64_t pos_ = 0;
};

}  // namespace qelcore::filesupport
