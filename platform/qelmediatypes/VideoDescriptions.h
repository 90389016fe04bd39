#pragma once

#include "qelcore/Geometry.h"
#include "qelcore/StringConversion.h"
#include "qelmediatypes/MediaTypes.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"
#include "qelmediatypes/RenderQuality.h"

// The framework's fixed descriptions of video properties, for format texts and diagnostics.
namespace qelmediatypes {

/// "1920 x 1080 (1.0940)": the rectangle's size and the pixel aspect ratio to four places;
/// the ratio is left out when its denominator is 0.
qelcore::UTF16String VideoFrameSizeDescription(const qelcore::geom::RectT<int>& rect, const PixelAspectRatio& par);
/// "BGRA 8-bit" and the like; "Unknown" for a code the framework does not know.
qelcore::UTF16String PixelFormatDescription(const PixelFormat& format);
/// "Draft", "Low", "Medium", "High", "Maximum"; "Unknown" otherwise.
qelcore::UTF16String RenderQualityDescription(RenderQuality quality);
/// "Square Pixels (1.0)", "D1/DV NTSC (0.9091)", "D1/DV PAL (1.0926)", "Any"; other ratios as
/// "num/den (value)"; a denominator of 0 other than "Any" is "Unknown".
qelcore::UTF16String PixelAspectRatioDescription(const PixelAspectRatio& par);
/// "No Fields (Progressive Scan)", "Upper Field First", "Lower Field First"; "Unknown"
/// otherwise. Mode 1 is the long, user-facing form; any other mode gives the short form
/// ("Progressive", "Upper", "Lower").
qelcore::UTF16String FieldTypeDescription(FieldType type, int mode);

}  // namespace qelmediatypes
