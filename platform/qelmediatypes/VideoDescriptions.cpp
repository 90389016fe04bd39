/*
 * Turns video properties into fixed UTF-16 texts. Known formats and enum values answer with
 * literals, while sizes and computed ratios are assembled as narrow ASCII text and widened at the
 * end by AsciiToUTF16. Computed ratios go through FourPlaces, so they show the same four decimals
 * in each description.
 */
#include "qelmediatypes/VideoDescriptions.h"

#include <cstdio>
#include <string>

namespace qelmediatypes {
namespace {

std::string FourPlaces(double v) {
    char buffer[32];
    // The longest ratio of two 32-bit numbers, 4294967295.0000, takes 15 characters and fits the
    // buffer.
    std::snprintf(buffer, sizeof buffer, "%.4f", v);
    return buffer;
}

}  // namespace

qelcore::UTF16String VideoFrameSizeDescription(const qelcore::geom::RectT<int>& rect, const PixelAspectRatio& par) {
    // Widened to 64 bits before subtracting, since the edges can lie further apart than an int
    // holds: -2000000000 to 2000000000 gives 4000000000. A rectangle with its edges reversed
    // prints a negative size.
    std::string text = std::to_string(int64_t(rect.right) - rect.left) + " x " +
                       std::to_string(int64_t(rect.bottom) - rect.top);
    if (par.GetDenominator() != 0) text += " (" + FourPlaces(par.GetValue()) + ")";
    return qelcore::string::AsciiToUTF16(text);
}

qelcore::UTF16String PixelFormatDescription(const PixelFormat& format) {
    if (format == kPixelFormat_Any) return u"Any";
    if (format == kPixelFormat_BGRA_4444_8u) return u"BGRA 8-bit";
    if (format == kPixelFormat_BGRX_4444_8u) return u"BGRX 8-bit";
    if (format == kPixelFormat_YUV_420_Planar_8u) return u"YUV 4:2:0 planar 8-bit";
    if (format == kPixelFormat_Raw_8u) return u"Raw 8-bit";
    return u"Unknown";
}

qelcore::UTF16String RenderQualityDescription(RenderQuality quality) {
    switch (quality) {
        case kRenderQuality_Draft: return u"Draft";
        case kRenderQuality_Low: return u"Low";
        case kRenderQuality_Medium: return u"Medium";
        case kRenderQuality_High: return u"High";
        case kRenderQuality_Max: return u"Maximum";
        // Takes the Invalid value 0 as well as numbers outside the enum.
        default: return u"Unknown";
    }
}

qelcore::UTF16String PixelAspectRatioDescription(const PixelAspectRatio& par) {
    // Must come before the denominator check, because Any is 0/0 and would otherwise read as
    // Unknown, as 5/0 does.
    if (par == kPixelAspectRatio_Any) return u"Any";
    if (par.GetDenominator() == 0) return u"Unknown";
    // Equality compares both numbers without reducing them, so 2/2 is not matched here and comes
    // out as "2/2 (1.0000)". The same holds for the two DV ratios below.
    if (par == kPixelAspectRatio_Square) return u"Square Pixels (1.0)";
    const std::string value = FourPlaces(par.GetValue());
    if (par == kPixelAspectRatio_DVNTSC) return qelcore::string::AsciiToUTF16("D1/DV NTSC (" + value + ")");
    if (par == kPixelAspectRatio_DVPAL) return qelcore::string::AsciiToUTF16("D1/DV PAL (" + value + ")");
    return qelcore::string::AsciiToUTF16(std::to_string(par.GetNumerator()) + "/" +
                                         std::to_string(par.GetDenominator()) + " (" + value + ")");
}

qelcore::UTF16String FieldTypeDescription(FieldType type, int mode) {
    const bool longForm = mode == 1;
    switch (type) {
        case kFieldType_Progressive: return longForm ? u"No Fields (Progressive Scan)" : u"Progressive";
        case kFieldType_UpperFirst: return longForm ? u"Upper Field First" : u"Upper";
        case kFieldType_LowerFirst: return longForm ? u"Lower Field First" : u"Lower";
        default: return u"Unknown";
    }
}

}  // namespace qelmediatypes
