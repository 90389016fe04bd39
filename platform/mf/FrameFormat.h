/*
 * Bundles the properties that describe rendered frames into one value with defaults, which can be
 * compared as a whole.
 */
#pragma once

#include "mf/WorkingSpace.h"
#include "qelcore/Geometry.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/RenderQuality.h"

namespace MF {

/// The shape of rendered video frames.
struct FrameFormat {
    qelmediatypes::PixelFormat pixelFormat = qelmediatypes::kPixelFormat_Any;
    qelcore::geom::RectT<int> frameRect;
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Any;
    int32_t fieldType = 4;
    qelmediatypes::RenderQuality renderQuality = qelmediatypes::kRenderQuality_High;
    WorkingSpace::Type workingSpace = WorkingSpace::OR709;
    // Compares member by member, so a field added later takes part in equality without further
    // work, and two formats that differ only in renderQuality are unequal.
    friend bool operator==(const FrameFormat&, const FrameFormat&) = default;
};

}  // namespace MF
