/*
 * Checks the UTF-16 texts that describe frame sizes, pixel aspect ratios, pixel formats, render
 * quality and field types, including the fallbacks for values without a name.
 */
#include <gtest/gtest.h>

#include "qelmediatypes/VideoDescriptions.h"

namespace {

using namespace qelmediatypes;

TEST(VideoDescriptionsTest, FixedTextsAndRatiosWithoutDenominator) {
    EXPECT_EQ(VideoFrameSizeDescription({0, 0, 1920, 1080}, kPixelAspectRatio_Square), u"1920 x 1080 (1.0000)");
    // A zero denominator gives no quotient: the size text drops the ratio, while the ratio text
    // below turns into "Unknown".
    EXPECT_EQ(VideoFrameSizeDescription({0, 0, 720, 480}, PixelAspectRatio(10, 0)), u"720 x 480");
    EXPECT_EQ(PixelAspectRatioDescription(kPixelAspectRatio_DVNTSC), u"D1/DV NTSC (0.9091)");
    EXPECT_EQ(PixelAspectRatioDescription(PixelAspectRatio(4, 3)), u"4/3 (1.3333)");
    EXPECT_EQ(PixelAspectRatioDescription(PixelAspectRatio(7, 0)), u"Unknown");
    EXPECT_EQ(PixelAspectRatioDescription(kPixelAspectRatio_Any), u"Any");
    EXPECT_EQ(PixelFormatDescription(kPixelFormat_BGRX_4444_8u), u"BGRX 8-bit");
    EXPECT_EQ(PixelFormatDescription(PixelFormat(0x1234)), u"Unknown");
    EXPECT_EQ(RenderQualityDescription(kRenderQuality_High), u"High");
    // The second argument picks the long text (1) or the short one (0).
    EXPECT_EQ(FieldTypeDescription(kFieldType_UpperFirst, 1), u"Upper Field First");
    EXPECT_EQ(FieldTypeDescription(kFieldType_UpperFirst, 0), u"Upper");
    EXPECT_EQ(FieldTypeDescription(FieldType(4), 1), u"Unknown");
}

}  // namespace
