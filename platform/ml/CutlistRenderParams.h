/*
 * Plain values that describe one cut-list render, with no logic or checks of their own.
 */
#pragma once

#include <cstdint>

#include "mf/WorkingSpace.h"
#include "qelmediatypes/ColorManagementSettings.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/RenderQuality.h"

namespace ML {

/// What a cut-list render makes, in the order callers fill it.
struct CutlistRenderParams {
    // The struct is an aggregate, so positional initialisers depend on the field order. Swapping
    // two neighbours of one type, such as width and height, would still compile and silently
    // exchange their values.
    qelmediatypes::TickTime rangeStart;
    qelmediatypes::TickTime rangeEnd;
    // Zero until the caller sets it; there is no default frame size.
    int32_t width = 0;
    int32_t height = 0;
    qelmediatypes::PixelAspectRatio pixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
    qelmediatypes::PixelFormat pixelFormat = qelmediatypes::kPixelFormat_BGRA_4444_8u;
    int32_t deinterlace = 0;
    qelmediatypes::RenderQuality renderQuality = qelmediatypes::kRenderQuality_High;
    double scaleX = 1.0;
    double scaleY = 1.0;
    qelmediatypes::RenderQuality scaleQuality = qelmediatypes::kRenderQuality_High;
    int32_t videoTrackCount = 0;
    int32_t sourceWidth = 0;
    int32_t sourceHeight = 0;
    qelmediatypes::PixelAspectRatio sourcePixelAspectRatio = qelmediatypes::kPixelAspectRatio_Square;
    // Starts unset rather than at some common rate, so a reader can tell that none was given.
    qelmediatypes::FrameRate sourceFrameRate = qelmediatypes::kTime_Unset;
    int32_t sourceFieldType = 0;
    int32_t option = 0;
    bool optionFlag = false;
    uint32_t cachingFlags = 0;
    MF::WorkingSpace::Type workingSpace = MF::WorkingSpace::OR709;
    int32_t optionIndex = 0;
    // Starts at 0.0, unlike scaleX and scaleY, which start at the neutral 1.0.
    double optionScale = 0.0;
    qelmediatypes::color::ColorManagementSettings colorManagement;
};

}  // namespace ML
