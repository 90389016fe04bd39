#pragma once

#include <cstddef>
#include <cstdint>

#include "qelcore/Geometry.h"
#include "qelmediatypes/PAR.h"
#include "qelmediatypes/PixelFormat.h"

namespace qelmediatypes {

/// The framework's frame header record, shared by the player library and the framework. All
/// values little-endian; the layout has no padding (checked below). A header that begins a
/// contiguous buffer is followed by the pixels at `paddedHeaderSize`, and then `memorySize`
/// is the size of the whole buffer.
struct VideoFrameHeader {
    uint32_t paddedHeaderSize = 0;
    uint32_t headerVersion = 0;  // 7 in every header the framework fills
    uint32_t memorySize = 0;
    uint8_t pixelFormat[8] = {};
    int32_t bounds[4] = {};  // left, top, right, bottom
    int32_t fieldType = 0;
    uint32_t headerFlags = 0;  // 1 in every header the framework fills
    uint8_t frameProperty1[16] = {};
    uint32_t parNumerator = 0;
    uint32_t parDenominator = 0;
    uint32_t rowBytes = 0;
    uint8_t frameProperty2[16] = {};
    uint32_t fillRequestTimeMs = 0;
    uint32_t reserved = 0;
    uint8_t colorSpaceID[16] = {};
};

static_assert(sizeof(VideoFrameHeader) == 112, "the frame header is a fixed 112-byte record");
static_assert(offsetof(VideoFrameHeader, pixelFormat) == 12);
static_assert(offsetof(VideoFrameHeader, bounds) == 20);
static_assert(offsetof(VideoFrameHeader, fieldType) == 36);
static_assert(offsetof(VideoFrameHeader, headerFlags) == 40);
static_assert(offsetof(VideoFrameHeader, parNumerator) == 60);
static_assert(offsetof(VideoFrameHeader, rowBytes) == 68);
static_assert(offsetof(VideoFrameHeader, fillRequestTimeMs) == 88);
static_assert(offsetof(VideoFrameHeader, colorSpaceID) == 96);

inline constexpr uint32_t kVideoFrameHeaderVersion = 7;

/// The size a header takes at the start of a frame buffer: 128 bytes.
uint32_t GetVideoFrameHeaderPaddedSize();

PixelFormat GetHeaderPixelFormat(const VideoFrameHeader& header);
void SetHeaderPixelFormat(VideoFrameHeader& header, PixelFormat format);
qelcore::geom::RectT<int> GetHeaderBounds(const VideoFrameHeader& header);
void SetHeaderBounds(VideoFrameHeader& header, const qelcore::geom::RectT<int>& bounds);

/// The bytes of pixel memory the header promises after its padded size (from its format,
/// bounds and row bytes). False when the header cannot describe a frame: padded size other
/// than 128, unknown format, empty or inverted bounds, rows too short for the width.
bool GetHeaderPixelMemorySize(const VideoFrameHeader& header, uint64_t& size);

}  // namespace qelmediatypes
