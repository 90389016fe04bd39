/*
 * Renders an application's drawing function into a new BGRA frame, for use over video or to be
 * saved as a PNG. The frame's own memory becomes the drawing surface, so no pixels are copied
 * afterwards. The caller receives the frame only if the drawing function returns normally, and by
 * then the drawing has been flushed and ended.
 */
#include "video/OverlayFrame.h"

#include <cmath>
#include <memory>

#include "qelcore/Logging.h"
#include "vf/VideoFrameAccess.h"
#include "vf/VideoFrameFactory.h"
#include "video/VideoFramePng.h"

namespace tbs {
namespace {

using qelcore::classref::InterfaceRef;
using namespace qelui::drawbot;

// Paths are given back through Release rather than delete, so unique_ptr needs this deleter.
struct PathRelease {
    void operator()(PathInterface* path) const { path->Release(); }
};

/// Whole pixels of an overlay side: 0 when below one pixel (or not a number), else truncated
/// and clamped to the largest overlay.
uint32_t OverlaySide(float side) {
    // Written as a negated comparison so that NaN, which fails every ordering test, also gives 0.
    // Examples: 0.9 gives 0, 1919.7 gives 1919 and 9000 gives 8192. Clamping before the cast keeps
    // the value within the integer's range.
    if (!(side >= 1.0f)) return 0;
    if (side >= float(kMaxOverlaySide)) return kMaxOverlaySide;
    return uint32_t(side);
}

}  // namespace

SurfaceInterface* CreateDrawbotSurfaceForFrame(SupplierInterface* supplier, const InterfaceRef<MF::IVideoFrame>& frame) {
    if (supplier == nullptr) return nullptr;
    auto pixels2D = qelcore::classref::Query<VF::IVideoFrame2DPixelMemoryAccess>(frame);
    auto memory = qelcore::classref::Query<VF::IVideoFrameMemoryAccess>(frame);
    int64_t rowBytes = pixels2D->GetRowBytes();
    uint8_t* base = memory->GetPixels();
    const auto bounds = frame->GetBounds();
    const int width = bounds.right;
    const int height = bounds.bottom;
    // The sign tests come first so that the unsigned arithmetic is valid. The last row needs only
    // its pixels, not the full stride: 1920 x 1080 with 7680 bytes per row needs 7680 * 1079 +
    // 7680 = 8,294,400 bytes.
    if (width <= 0 || height <= 0 || rowBytes < int64_t(width) * 4 ||
        uint64_t(rowBytes) * uint64_t(height - 1) + uint64_t(width) * 4 > memory->GetSizeInBytes())
        return nullptr;
    if (IR_IsOriginBottomLeft(4)) {
        // Start at the last row and step upwards, so the drawing runs top-down either way.
        base += int64_t(height - 1) * rowBytes;
        // In that example the base moves forward by 1079 * 7680 = 8,286,720 bytes and the stride
        // becomes -7680.
        rowBytes = -rowBytes;
    }
    int64_t reserved = 0;
    return supplier->NewOffscreenSurface(width, height, rowBytes, kPixelLayout_BGRA32, base, &reserved);
}

void RenderOverlayFrame(const OverlayDrawFunction& draw, float width, float height, float scale,
                        InterfaceRef<MF::IVideoFrame>& output) {
    const std::unique_ptr<SupplierInterface> supplier(NewOSSupplier());
    const uint32_t w = OverlaySide(width);
    const uint32_t h = OverlaySide(height);
    if (w == 0 || h == 0 || draw.empty() || !supplier) return;
    // The drawing sees the clamped size when the request was larger than an overlay can be.
    const float drawWidth = w == kMaxOverlaySide ? float(w) : width;
    // Below the limit the fraction is kept: a width of 100.7 allocates 100 pixels, but the drawing
    // is told 100.7.
    const float drawHeight = h == kMaxOverlaySide ? float(h) : height;

    InterfaceRef<MF::IVideoFrame> frame;
    if (VF::CreateVideoFrame(qelmediatypes::kPixelFormat_BGRA_4444_8u, w, h, qelmediatypes::kPixelAspectRatio_Square,
                             MF::WorkingSpace::OR709, true, true, frame) < 0 ||
        frame.IsEmpty())
        return;
    frame->SetFieldType(qelmediatypes::kFieldType_Progressive);
    const std::unique_ptr<SurfaceInterface> surface(CreateDrawbotSurfaceForFrame(supplier.get(), frame));
    if (!surface) return;

    Drawbot drawbot(supplier.get(), surface.get());
    surface->BeginDraw();
    const std::unique_ptr<PathInterface, PathRelease> path(supplier->NewPath());
    path->AddRect(0, 0, drawWidth, drawHeight);
    surface->ApplyPath(path.get(), kPathMode_Clip);
    // A destructor ends the drawing, so it happens even when the callback throws. It is declared
    // last and therefore runs before the path, the surface and the supplier are released.
    struct EndDraw {
        SurfaceInterface* surface;
        ~EndDraw() {
            surface->Flush();
            surface->EndDraw();
        }
    } end{surface.get()};
    // If this throws, output is left untouched.
    draw(&drawbot, drawWidth, drawHeight);
    output = std::move(frame);
}

bool SaveOverlayFrameAsPng(const OverlayDrawFunction& draw, float width, float height, float scale,
                           const qelcore::UTF16String& path) {
    InterfaceRef<MF::IVideoFrame> frame;
    try {
        RenderOverlayFrame(draw, width, height, scale, frame);
    } catch (...) {
        // The application's drawing failed; nothing is written and the host keeps running.
        qelcore::logging::LogException("tbs::SaveOverlayFrameAsPng", std::current_exception());
        return false;
    }
    return WriteVideoFrameAsPng(frame, path);
}

}  // namespace tbs
