/*
 * Reads and writes files through POSIX descriptors with positioned calls, so each stream tracks
 * its own offset and the descriptor's is unused. The buffered stream collects small writes and
 * passes them to the platform stream's WriteAt at offsets it counts itself, which leaves the raw
 * stream's current position alone. The raw stream must therefore outlive the buffered one and stay
 * open until its last flush. System call failures surface as file_exception carrying errno, except
 * those of the access hint and of close.
 */
#include "qelcore/ByteStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qelcore::filesupport {
namespace {

constexpr uint64_t kMaxIo = uint64_t(1) << 30;  // below every platform's single-call limit

// The access pattern is only a hint to the kernel, so its result is ignored. Any flag other than
// kOpenRandomAccess counts as sequential.
int OpenDescriptor(const std::filesystem::path& path, int mode, int openFlags) {
    int fd = ::open(path.c_str(), mode | O_CLOEXEC, 0666);
    if (fd < 0) throw file_exception("cannot open file", errno, path);
    ::posix_fadvise(fd, 0, 0, openFlags == kOpenRandomAccess ? POSIX_FADV_RANDOM : POSIX_FADV_SEQUENTIAL);
    return fd;
}

uint64_t DescriptorLength(int fd, const std::filesystem::path& path) {
    struct stat st {};
    if (fd < 0) throw file_exception("stream is closed", EBADF, path);
    if (::fstat(fd, &st) != 0) throw file_exception("cannot stat file", errno, path);
    return uint64_t(st.st_size);
}

}  // namespace

// path_ is declared before fd_, so it is already set when OpenDescriptor uses it.
OPlatformByteStream::OPlatformByteStream(const File& file, int openFlags)
    : path_(file.NativePath()), fd_(OpenDescriptor(path_, O_WRONLY | O_CREAT, openFlags)) {}

OPlatformByteStream::~OPlatformByteStream() { Close(); }

void OPlatformByteStream::Write(const void* data, uint64_t size) {
    // The position moves only after the whole write succeeded; if WriteAt throws, it stays where
    // it was.
    WriteAt(pos_, data, size);
    pos_ += size;
}

void OPlatformByteStream::WriteAt(uint64_t pos, const void* data, uint64_t size) {
    if (fd_ < 0) throw file_exception("stream is closed", EBADF, path_);
    if (pos > uint64_t(INT64_MAX) - size) throw file_exception("write beyond the largest offset", EFBIG, path_);
    // Runs before the first pwrite, so an exception from here leaves the file's content unchanged.
    testing::ChargeWrite(size, path_);
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // pwrite may take fewer bytes than asked, so the loop carries on from wherever it stopped.
        ssize_t n = ::pwrite(fd_, p, size_t(std::min(size, kMaxIo)), off_t(pos));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw file_exception("write failed", errno, path_);
        }
        // Without this a call that writes nothing would repeat forever.
        if (n == 0) throw file_exception("write failed", EIO, path_);
        p += n;
        pos += uint64_t(n);
        size -= uint64_t(n);
    }
}

uint64_t OPlatformByteStream::Length() const { return DescriptorLength(fd_, path_); }

void OPlatformByteStream::Sync() {
    if (fd_ < 0) throw file_exception("stream is closed", EBADF, path_);
    if (::fsync(fd_) != 0) throw file_exception("sync failed", errno, path_);
}

void OPlatformByteStream::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the stream closed, so a second Close, or the destructor after it, does nothing.
    fd_ = -1;
}

OBufferedByteStream::OBufferedByteStream(OPlatformByteStream& raw, size_t bufferSize, size_t blockSize)
    : raw_(raw), buffer_(std::max<size_t>(bufferSize, 1)), block_(std::max<size_t>(blockSize, 1)),
      base_(raw.CurPos()) {}

OBufferedByteStream::~OBufferedByteStream() {
    try {
        Flush();
    } catch (const file_exception&) {
    }
}

void OBufferedByteStream::Write(const void* data, uint64_t size) {
    auto* p = static_cast<const uint8_t*>(data);
    while (size > 0) {
        // With the default sizes, 40000 bytes arriving at an empty buffer send 36864 (nine blocks
        // of 4096) straight to the file and leave 3136 to be buffered.
        if (fill_ == 0 && size >= buffer_.size()) {
            // Large writes bypass the buffer in whole blocks; the tail is buffered.
            uint64_t direct = size - size % block_;
            raw_.WriteAt(base_, p, direct);
            base_ += direct;
            p += direct;
            size -= direct;
            continue;
        }
        size_t n = size_t(std::min<uint64_t>(size, buffer_.size() - fill_));
        std::memcpy(buffer_.data() + fill_, p, n);
        fill_ += n;
        p += n;
        size -= n;
        // Flushing as soon as the buffer is full means the next pass always has room to copy into.
        if (fill_ == buffer_.size()) Flush();
    }
}

void OBufferedByteStream::SetCurPos(uint64_t pos) {
    // Seeking to the current position keeps the buffer, so consecutive writes still gather there.
    if (pos == CurPos()) return;
    Flush();
    base_ = pos;
}

uint64_t OBufferedByteStream::Length() {
    // Buffered bytes must reach the file first, or the length would miss them.
    Flush();
    return raw_.Length();
}

void OBufferedByteStream::Flush() {
    if (fill_ == 0) return;
    // A failed flush drops the bytes rather than writing them twice; positions stay true.
    uint64_t at = base_;
    size_t n = fill_;
    base_ += n;
    fill_ = 0;
    raw_.WriteAt(at, buffer_.data(), n);
}

IPlatformByteStream::IPlatformByteStream(const File& file, int openFlags)
    : path_(file.NativePath()), fd_(OpenDescriptor(path_, O_RDONLY, openFlags)) {}

IPlatformByteStream::~IPlatformByteStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Repeats short reads until the request is filled or the file ends. If a later read fails, the
// position has already moved past the bytes read before it.
uint64_t IPlatformByteStream::ReadBlock(void* buffer, uint64_t size) {
    auto* p = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size) {
        // An offset that large does not fit off_t and is treated as the end of the file.
        if (pos_ > uint64_t(INT64_MAX)) break;
        ssize_t n = ::pread(fd_, p + done, size_t(std::min(size - done, kMaxIo)), off_t(pos_));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw file_exception("read failed", errno, path_);
        }
        if (n == 0) break;
        done += uint64_t(n);
        pos_ += uint64_t(n);
    }
    return done;
}

uint64_t IPlatformByteStream::Length() const { return DescriptorLength(fd_, path_); }

}  // namespace qelcore::filesupport
