#pragma once

#include <tbs/VideoFrameSnapshot.h>

#include "mf/VideoFrame.h"
#include "qelcore/InterfaceRef.h"

namespace tbs {

/// The largest side of an overlay frame in pixels; larger requests are clamped to it.
inline constexpr uint32_t kMaxOverlaySide = 8192;

/// Renders `draw` into a new 8-bit BGRA frame of `width` × `height` whole pixels, drawing
/// top-down whatever the image renderer's origin. `output` stays empty when nothing was
/// rendered (a side below one pixel, an empty function, no frame or surface).
void RenderOverlayFrame(const OverlayDrawFunction& draw, float width, float height, float scale,
                        qelcore::classref::InterfaceRef<MF::IVideoFrame>& output);

/// A drawing surface over the frame's pixels, owned by the caller; null for a null supplier or
/// a frame whose memory cannot hold its bounds. A frame without both memory accesses is a
/// broken contract (the null-pointer exception).
qelui::drawbot::SurfaceInterface* CreateDrawbotSurfaceForFrame(
    qelui::drawbot::SupplierInterface* supplier, const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame);

}  // namespace tbs
