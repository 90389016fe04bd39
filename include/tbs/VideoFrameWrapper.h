#pragma once

#include <cstdint>
#include <memory>

#include <tbs/Export.h>

#include "mf/VideoFrame.h"
#include "qelcore/Allocator.h"
#include "qelcore/InterfaceRef.h"
#include "qelmediatypes/VideoFrameHeader.h"
#include "qelplayer/VideoFrame.h"

namespace tbs {

/// A framework frame handed to the application: it shares the framework frame (no pixel copy)
/// and describes it with a frame header.
class TBS_API VideoFrameWrapper : public qelplayer::VideoFrameData {
public:
    /// An empty wrapper: no frame, a zero header, no pixels.
    VideoFrameWrapper();
    const qelmediatypes::VideoFrameHeader* GetHeader() const override;
    void* GetPixelData() const override;
    ~VideoFrameWrapper() override;

    /// Makes the wrapper describe `frame`: 1 when it does, 0 when the frame is empty or cannot
    /// be described (no memory access, no usable row bytes). On 0 the header stays zero.
    int AssignFrame(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame);

    /// The framework frame held (a counted copy of the reference).
    qelcore::classref::InterfaceRef<MF::IVideoFrame> GetFrame() const;

private:
    qelcore::classref::InterfaceRef<MF::IVideoFrame> frame_;
    qelmediatypes::VideoFrameHeader header_{};
    uint64_t pixelData_ = 0;
};

/// Implemented by the application's frame kinds that keep header and pixels in framework
/// recycled memory (header first, pixels after its padded size), so they can be passed to the
/// framework without a copy.
class TBS_API RecycledMemoryVideoFrameInterface {
public:
    virtual std::shared_ptr<qelcore::allocator::RecycledMemory> GetRecycledMemory() const = 0;
    virtual ~RecycledMemoryVideoFrameInterface();
};

/// The framework frame for any application frame, empty when none can be made: a wrapper's
/// own frame, a frame sharing recycled memory, or else a copy of the frame's header and the
/// pixels the header describes (refused when the header does not fit its buffer).
TBS_API qelcore::classref::InterfaceRef<MF::IVideoFrame> ToFrameworkVideoFrame(const qelplayer::VideoFrameData* frame);

}  // namespace tbs
