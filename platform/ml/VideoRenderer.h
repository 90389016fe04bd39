#pragma once

#include <cstdint>
#include <thread>
#include <vector>

#include <boost/function.hpp>

#include "mf/FrameTime.h"
#include "mf/VideoFrame.h"
#include "ml/CutlistRenderParams.h"
#include "ml/RenderableSource.h"
#include "qelcore/InterfaceRef.h"

// The video renderer: frames of renderable sources rendered asynchronously on its workers.
namespace ML {

/// Called once per request: the frame (empty when cancelled or failed), the request id, the
/// source, whether the request was cancelled, and the result (negative: failed).
using RenderCompletion =
    boost::function<void(qelcore::classref::InterfaceRef<MF::IVideoFrame>, uint32_t,
                         qelcore::classref::InterfaceRef<IRenderableSource>, bool, int32_t)>;

/// A new request id (never 0); safe from any thread.
uint32_t GetNextRequestID();

/// Queues the render of `source` at `time` as `params` say; `completion` is called once, on
/// a worker. Answers 0, or a negative code when the render was refused (then `completion`
/// is never called): an empty source or completion, an id already in use.
int32_t InitiateRender(qelcore::classref::InterfaceRef<IRenderableSource> source, const MF::FrameTime& time,
                       const CutlistRenderParams& params, uint32_t id, RenderCompletion completion);

/// Cancels request `id` without waiting: a queued request completes as cancelled at once on
/// the calling thread; a running one completes as cancelled when its worker is done. Unknown
/// or finished ids are ignored.
void CancelRender(uint32_t id);

namespace StaticImageFactory {
/// A still image of kind 1 (media not ready) or 2 (media not available) filled with one
/// colour per kind; empty for another kind, a side of 0 or less, or while images are off.
qelcore::classref::InterfaceRef<MF::IVideoFrame> LoadImageW(int32_t kind, int32_t width, int32_t height,
                                                            qelmediatypes::PixelFormat format,
                                                            qelmediatypes::PixelAspectRatio par,
                                                            qelmediatypes::RenderQuality quality);
/// The colour of each kind's still image, as B, G, R (alpha is 255).
struct StillColor {
    uint8_t b, g, r;
};
StillColor GetStillColor(int32_t kind);
}  // namespace StaticImageFactory

/// The pixel of frame number `frame` at (x, y) that the renderer draws: blue and green carry
/// the frame number (low and next byte), red (x + y) mod 256, alpha 255.
struct RenderedPixel {
    uint8_t b, g, r, a;
};
RenderedPixel GetRenderedPixel(int64_t frame, int32_t x, int32_t y);

namespace testing {
enum class RenderFailure {
    kNone,
    kNegativeResult,  ///< renders complete with -1 and no frame
    kEmptyFrame,      ///< renders complete with 0 and no frame
};
/// How many workers render (default 2); takes effect for the workers started next.
void SetRenderWorkerCount(size_t count);
/// While held, requests stay queued; releasing lets the workers take them.
void HoldRenders(bool hold);
/// While held, renders a worker has taken wait before completing (they count as running).
void HoldRunningRenders(bool hold);
/// Renders run on the caller's thread inside InitiateRender.
void SetInlineRendering(bool inline_);
void SetRenderFailure(RenderFailure failure);
/// InitiateRender refuses every request while set.
void SetRefuseRenders(bool refuse);
/// LoadImageW answers empty while set.
void SetStaticImagesUnavailable(bool unavailable);
/// Requests queued and not yet taken by a worker.
size_t GetQueuedRenderCount();
/// The parameters of every accepted request since the reset, in order.
std::vector<CutlistRenderParams> GetRenderParamsLog();
/// Threads on which completions ran since the reset, in order.
std::vector<std::thread::id> GetCompletionThreadIds();
/// Completes what is queued as cancelled, waits for running renders, stops the workers and
/// restores the defaults.
void ResetVideoRenderer();
}  // namespace testing

}  // namespace ML
