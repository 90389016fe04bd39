/*
 * Supplies the video tests with frames of known content. MakePatternFrame creates a framework
 * frame and fills it with a pattern that can be recomputed for any pixel, so tests need no
 * reference images. The classes below implement the application's frame interface with different
 * memory layouts: header and pixels in one buffer, in separate places, in recycled memory, or not
 * there at all. Their headers usually come from MakeHeader.
 */
#pragma once

#include <tbs/VideoFrameWrapper.h>

#include <cstring>
#include <vector>

#include <boost/make_shared.hpp>

#include "qelmediatypes/VideoFrameHeader.h"
#include "vf/VideoFrameAccess.h"
#include "vf/VideoFrameFactory.h"

// Frames of the application's kinds and helpers to make and fill framework frames.
namespace videotest {

using FrameRef = qelcore::classref::InterfaceRef<MF::IVideoFrame>;
using qelmediatypes::VideoFrameHeader;

inline VideoFrameHeader MakeHeader(qelmediatypes::PixelFormat format, int width, int height, uint32_t rowBytes,
                                   uint32_t memorySize) {
    // Zeroes the fields that aren't set below, so headers made from the same arguments are alike.
    VideoFrameHeader h{};
    h.paddedHeaderSize = qelmediatypes::GetVideoFrameHeaderPaddedSize();
    // Size, version and the other fields are filled in by hand; memorySize and rowBytes are taken
    // as given, so the caller must keep them in line with the real buffer.
    h.headerVersion = 7;
    h.memorySize = memorySize;
    qelmediatypes::SetHeaderPixelFormat(h, format);
    qelmediatypes::SetHeaderBounds(h, {0, 0, width, height});
    h.parNumerator = 1;
    h.parDenominator = 1;
    h.rowBytes = rowBytes;
    h.headerFlags = 1;
    return h;
}

/// The pixel value the tests write: distinct per position and channel, alpha varying.
inline uint8_t PatternByte(int x, int y, int channel) { return uint8_t(x * 7 + y * 13 + channel * 61); }

// Steps by rowBytes and leaves any padding after width * 4 untouched. Values wrap at 256: x 12, y
// 6, channel 3 gives 84 + 78 + 183 = 345, stored as 89. The buffer must hold four bytes per pixel.
inline void FillPattern(uint8_t* pixels, int width, int height, int64_t rowBytes) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) pixels[y * rowBytes + x * 4 + c] = PatternByte(x, y, c);
}

inline FrameRef MakePatternFrame(int width, int height,
                                 qelmediatypes::PixelFormat format = qelmediatypes::kPixelFormat_BGRA_4444_8u) {
    FrameRef frame;
    VF::CreateVideoFrame(format, uint32_t(width), uint32_t(height), qelmediatypes::kPixelAspectRatio_Square,
                         MF::WorkingSpace::OR709, true, true, frame);
    // The pattern fits only formats with four 8-bit channels; a frame of another format is
    // returned with its pixels unfilled.
    if (format == qelmediatypes::kPixelFormat_BGRA_4444_8u || format == qelmediatypes::kPixelFormat_BGRX_4444_8u) {
        auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
        FillPattern(memory->GetPixels(), width, height, memory->GetRowBytes());
    }
    return frame;
}

/// An application frame of its own kind: one buffer, header first, pixels after 128 bytes.
class ContiguousFrame : public qelplayer::VideoFrameData {
public:
    // bufferSize counts the 128 bytes ahead of the pixels too. With reportPixels false,
    // GetPixelData answers null although the pixels exist and Pixels() still reaches them.
    ContiguousFrame(const VideoFrameHeader& header, size_t bufferSize, bool reportPixels = true)
        : buffer_(bufferSize), reportPixels_(reportPixels) {
        std::memcpy(buffer_.data(), &header, sizeof header);
    }
    const VideoFrameHeader* GetHeader() const override {
        return reinterpret_cast<const VideoFrameHeader*>(buffer_.data());
    }
    // The interface hands out writable memory from a const method, hence the cast.
    void* GetPixelData() const override { return reportPixels_ ? const_cast<uint8_t*>(buffer_.data()) + 128 : nullptr; }
    uint8_t* Pixels() { return buffer_.data() + 128; }

private:
    std::vector<uint8_t> buffer_;
    bool reportPixels_;
};

/// An application frame whose header and pixels live apart (the header object is only the
/// 112-byte record).
class SeparatedFrame : public qelplayer::VideoFrameData {
public:
    // pixelBytes covers the pixels alone, with no room for a header. The pixels start out as zero.
    SeparatedFrame(const VideoFrameHeader& header, size_t pixelBytes) : header_(header), pixels_(pixelBytes) {}
    const VideoFrameHeader* GetHeader() const override { return &header_; }
    void* GetPixelData() const override { return const_cast<uint8_t*>(pixels_.data()); }
    uint8_t* Pixels() { return pixels_.data(); }

private:
    VideoFrameHeader header_;
    std::vector<uint8_t> pixels_;
};

// Answers null for both header and pixels, to test callers with a frame that has data but
// describes nothing.
class HeaderlessFrame : public qelplayer::VideoFrameData {
public:
    const VideoFrameHeader* GetHeader() const override { return nullptr; }
    void* GetPixelData() const override { return nullptr; }
};

/// An application frame in framework recycled memory.
class RecycledFrame : public qelplayer::VideoFrameData, public tbs::RecycledMemoryVideoFrameInterface {
public:
    // Shares ownership of the block and writes nothing to it, so the header at its start and the
    // pixels 128 bytes on must be put there by the caller.
    explicit RecycledFrame(std::shared_ptr<qelcore::allocator::RecycledMemory> memory) : memory_(std::move(memory)) {}
    const VideoFrameHeader* GetHeader() const override {
        return reinterpret_cast<const VideoFrameHeader*>(memory_->GetData());
    }
    void* GetPixelData() const override { return memory_->GetData() + 128; }
    // Returns the same block that the header and pixel pointers lead into, so a holder of it keeps
    // both valid after this frame is gone.
    std::shared_ptr<qelcore::allocator::RecycledMemory> GetRecycledMemory() const override { return memory_; }

private:
    std::shared_ptr<qelcore::allocator::RecycledMemory> memory_;
};

}  // namespace videotest
