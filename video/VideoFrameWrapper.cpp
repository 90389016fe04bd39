/*
 * Converts between framework video frames and the player's form, a header followed by pixels. In
 * one direction, AssignFrame keeps the framework frame and fills a header and pixel address from
 * it. In the other, ToFrameworkVideoFrame picks the cheapest route for the frame's dynamic type:
 * hand back the held frame, wrap recycled memory, or build a new frame from header and pixels.
 * Failures show as 0 or an empty reference, so callers must test the result.
 */
#include <tbs/VideoFrameWrapper.h>

#include <cstring>
#include <limits>
#include <vector>

#include "qelmediatypes/ColorSpace.h"
#include "vf/VideoFrameAccess.h"
#include "vf/VideoFrameFactory.h"

namespace tbs {
namespace {

using qelcore::classref::InterfaceRef;
using namespace qelmediatypes;

/// Planar and opaque formats have no packed rows; their row bytes are the plain memory's.
bool RowBytesFromPlainMemory(PixelFormat format) {
    return format.GetFirstByte() == 0x40 || format.GetFirstByte() == 0x5F;
}

// Zero and negative values fail too: 7680 passes, -7680 does not, and 4294967295 is the largest
// value accepted.
bool FitsHeaderField(int64_t value) { return value > 0 && value <= std::numeric_limits<uint32_t>::max(); }

/// A copy of an application frame whose pixels do not sit right after its header: the header
/// (only its own bytes, the object may be no larger) and then the pixels it describes.
InterfaceRef<MF::IVideoFrame> CopySeparatedFrame(const VideoFrameHeader& header, const uint8_t* pixels,
                                                 uint64_t pixelBytes) {
    // The vector starts zeroed, so the gap between the header's own bytes and the padded size
    // holds zeros, and the pixels start at the same offset as in a contiguous frame.
    std::vector<uint8_t> buffer(GetVideoFrameHeaderPaddedSize() + pixelBytes);
    std::memcpy(buffer.data(), &header, sizeof header);
    std::memcpy(buffer.data() + GetVideoFrameHeaderPaddedSize(), pixels, pixelBytes);
    InterfaceRef<MF::IVideoFrame> result;
    VF::CreateVideoFrameFromMemoryBuffer(buffer.data(), buffer.size(), result);
    return result;
}

}  // namespace

VideoFrameWrapper::VideoFrameWrapper() = default;
VideoFrameWrapper::~VideoFrameWrapper() = default;

const VideoFrameHeader* VideoFrameWrapper::GetHeader() const { return &header_; }
void* VideoFrameWrapper::GetPixelData() const { return reinterpret_cast<void*>(static_cast<uintptr_t>(pixelData_)); }
InterfaceRef<MF::IVideoFrame> VideoFrameWrapper::GetFrame() const { return frame_; }

// Returns 1 once header and pixel address describe the frame, or 0 when it is empty, has no memory
// access or does not fit the header.
int VideoFrameWrapper::AssignFrame(const InterfaceRef<MF::IVideoFrame>& frame) {
    frame_ = frame;
    if (frame_.IsEmpty()) return 0;
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame_);
    auto pixels2D = qelcore::classref::Query<VF::IVideoFrame2DPixelMemoryAccess>(frame_);
    if (memory.IsEmpty()) return 0;

    const PixelFormat format = frame_->GetPixelFormat();
    // A first format byte of 0x40 or 0x5F, or a frame without 2D access, takes the plain memory's
    // value; other formats ask the 2D interface.
    const int64_t rowBytes =
        RowBytesFromPlainMemory(format) || pixels2D.IsEmpty() ? memory->GetRowBytes() : pixels2D->GetRowBytes();
    // Values that do not fit the header's 32-bit fields would describe the frame wrongly.
    const uint64_t size = memory->GetSizeInBytes();
    if (!FitsHeaderField(rowBytes) || size > std::numeric_limits<uint32_t>::max()) return 0;

    VideoFrameHeader header{};
    header.paddedHeaderSize = GetVideoFrameHeaderPaddedSize();
    header.headerVersion = kVideoFrameHeaderVersion;
    header.memorySize = uint32_t(size);
    SetHeaderPixelFormat(header, format);
    SetHeaderBounds(header, frame_->GetBounds());
    header.fieldType = frame_->GetFieldType();
    header.headerFlags = 1;
    const auto first = frame_->GetFirstOpaqueProperty();
    std::memcpy(header.frameProperty1, first.data(), first.size());
    const PixelAspectRatio par = frame_->GetPixelAspectRatio();
    header.parNumerator = par.GetNumerator();
    header.parDenominator = par.GetDenominator();
    header.rowBytes = uint32_t(rowBytes);
    const auto second = frame_->GetSecondOpaqueProperty();
    std::memcpy(header.frameProperty2, second.data(), second.size());
    header.fillRequestTimeMs = 0;
    const auto colorSpace = color::AddColorSpaceToCache(color::GetDefaultColorSpace()).GetPlatformGUID();
    std::memcpy(header.colorSpaceID, colorSpace.Bytes().data(), 16);

    // Header and address are stored together, after the last check, so an early return cannot
    // leave a half-filled header. The address points into the frame's own memory, which is why
    // frame_ holds a reference.
    header_ = header;
    pixelData_ = reinterpret_cast<uintptr_t>(memory->GetPixels());
    return 1;
}

RecycledMemoryVideoFrameInterface::~RecycledMemoryVideoFrameInterface() = default;

InterfaceRef<MF::IVideoFrame> ToFrameworkVideoFrame(const qelplayer::VideoFrameData* frame) {
    if (frame == nullptr) return {};
    // This test comes first because a wrapper already holds a framework frame; an empty one is
    // returned as it is.
    if (const auto* wrapper = dynamic_cast<const VideoFrameWrapper*>(frame)) return wrapper->GetFrame();
    InterfaceRef<MF::IVideoFrame> result;
    if (const auto* recycled = dynamic_cast<const RecycledMemoryVideoFrameInterface*>(frame)) {
        VF::WrapVideoFrameAroundRecycledMemory(recycled->GetRecycledMemory(), result);
        return result;
    }
    const VideoFrameHeader* header = frame->GetHeader();
    if (header == nullptr) return {};
    // Read only what the header promises, and only when its memory size covers it.
    uint64_t pixelBytes = 0;
    if (!GetHeaderPixelMemorySize(*header, pixelBytes)) return {};
    const uint64_t needed = GetVideoFrameHeaderPaddedSize() + pixelBytes;
    const auto* start = reinterpret_cast<const uint8_t*>(header);
    const auto* pixels = static_cast<const uint8_t*>(frame->GetPixelData());
    // Pixels elsewhere in memory must be joined to the header first. A null pointer, or one just
    // past the padded header, means a single block that can be read from its start.
    if (pixels != nullptr && pixels != start + GetVideoFrameHeaderPaddedSize())
        return CopySeparatedFrame(*header, pixels, pixelBytes);
    if (header->memorySize < needed) return {};
    VF::CreateVideoFrameFromMemoryBuffer(start, needed, result);
    return result;
}

}  // namespace tbs
