#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mf/VideoFrame.h"
#include "mf/WorkingSpace.h"
#include "qelcore/Allocator.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"

// Creation of framework frames with real pixel memory. Every function answers 0 on success
// and a negative code on failure, and fills `outFrame` only on success.
namespace VF {

using VideoFrameRef = qelcore::classref::InterfaceRef<MF::IVideoFrame>;

/// A new `width` × `height` frame. `clearPixels`: zero-filled (else filled with 0xCD, the
/// mark of memory nobody wrote); `alignRows`: rows padded to 64 bytes (else packed).
int32_t CreateVideoFrame(qelmediatypes::PixelFormat format, uint32_t width, uint32_t height,
                         qelmediatypes::PixelAspectRatio par, MF::WorkingSpace::Type space, bool clearPixels,
                         bool alignRows, VideoFrameRef& outFrame);

/// A new frame holding a copy of a buffer that begins with a `qelmediatypes::VideoFrameHeader`
/// and has the pixels after the header's padded size. `size` is the whole buffer; a buffer
/// shorter than its header promises is refused, nothing past `size` is read.
int32_t CreateVideoFrameFromMemoryBuffer(const void* buffer, size_t size, VideoFrameRef& outFrame);

/// A frame over memory laid out as above, sharing it: the frame holds the shared pointer and
/// its pixels are the memory's own bytes.
int32_t WrapVideoFrameAroundRecycledMemory(const std::shared_ptr<qelcore::allocator::RecycledMemory>& memory,
                                           VideoFrameRef& outFrame);

namespace testing {
/// Whether frames created from now on answer the plain memory access (default true).
void SetMemoryAccessAvailable(bool available);
/// Whether frames created from now on answer the 2D pixel access (default true).
void Set2DPixelAccessAvailable(bool available);
/// Makes the next creations fail with a negative code (default off).
void SetCreationFails(bool fails);
/// Sets the two opaque properties of a stand-in frame; false for a frame of another kind.
bool SetOpaqueProperties(const VideoFrameRef& frame, const MF::OpaqueFrameProperty& first,
                         const MF::OpaqueFrameProperty& second);
/// How many stand-in frames are alive (to show that no copy was made or kept).
long LiveFrameCount();
void ResetVideoFrames();
}  // namespace testing

}  // namespace VF
