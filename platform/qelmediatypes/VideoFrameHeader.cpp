/*
 * Sizes the pixel memory that a frame header describes and converts the header's stored pixel
 * format and bounds to and from typed values. GetHeaderPixelMemorySize checks the header, reads it
 * through the getters here and passes the results to ComputePixelMemorySize, which writes its
 * output only on success.
 */
#include "qelmediatypes/VideoFrameHeader.h"

#include <cstring>
#include <limits>

namespace qelmediatypes {

uint32_t GetPixelFormatBytesPerPixel(PixelFormat format) {
    if (format == kPixelFormat_BGRA_4444_8u || format == kPixelFormat_BGRX_4444_8u) return 4;
    if (format == kPixelFormat_YUV_420_Planar_8u || format == kPixelFormat_Raw_8u) return 1;
    return 0;
}

bool ComputePixelMemorySize(PixelFormat format, uint32_t width, uint32_t height, uint64_t rowBytes, uint64_t& size) {
    const uint32_t bpp = GetPixelFormatBytesPerPixel(format);
    if (bpp == 0 || width == 0 || height == 0) return false;
    if (rowBytes < uint64_t(width) * bpp) return false;
    // The product of a 64-bit and a 32-bit value can exceed 64 bits; a wrapped result could slip
    // under the limit below. With planar YUV, rowBytes 5 and height 3 give 15 bytes of luma plus 2
    // * 3 * 2 = 12 of chroma, 27 in all.
    unsigned __int128 bytes = static_cast<unsigned __int128>(rowBytes) * height;
    if (format == kPixelFormat_YUV_420_Planar_8u) {
        // Two chroma planes at half the rows, each row half as long (rounded up).
        bytes += static_cast<unsigned __int128>(2) * ((rowBytes + 1) / 2) * ((uint64_t(height) + 1) / 2);
    }
    if (bytes > std::numeric_limits<uint32_t>::max()) return false;
    size = static_cast<uint64_t>(bytes);
    return true;
}

uint32_t GetVideoFrameHeaderPaddedSize() { return 128; }

PixelFormat GetHeaderPixelFormat(const VideoFrameHeader& header) {
    uint64_t code = 0;
    // Byte 0 is the lowest, whatever the host's byte order: bytes 1, 2 and six zeros give 0x0201.
    for (int i = 0; i < 8; ++i) code |= uint64_t(header.pixelFormat[i]) << (8 * i);
    return PixelFormat(code);
}

void SetHeaderPixelFormat(VideoFrameHeader& header, PixelFormat format) {
    for (int i = 0; i < 8; ++i) header.pixelFormat[i] = uint8_t(format.code >> (8 * i));
}

qelcore::geom::RectT<int> GetHeaderBounds(const VideoFrameHeader& header) {
    return {header.bounds[0], header.bounds[1], header.bounds[2], header.bounds[3]};
}

void SetHeaderBounds(VideoFrameHeader& header, const qelcore::geom::RectT<int>& bounds) {
    header.bounds[0] = bounds.left;
    header.bounds[1] = bounds.top;
    header.bounds[2] = bounds.right;
    header.bounds[3] = bounds.bottom;
}

bool GetHeaderPixelMemorySize(const VideoFrameHeader& header, uint64_t& size) {
    if (header.paddedHeaderSize != GetVideoFrameHeaderPaddedSize()) return false;
    const auto bounds = GetHeaderBounds(header);
    // Widened before subtracting, because bounds from -2147483648 to 2147483647 span 4294967295,
    // which overflows int.
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t height = int64_t(bounds.bottom) - bounds.top;
    if (width <= 0 || height <= 0 || width > std::numeric_limits<uint32_t>::max() ||
        height > std::numeric_limits<uint32_t>::max())
        return false;
    return ComputePixelMemorySize(GetHeaderPixelFormat(header), uint32_t(width), uint32_t(height), header.rowBytes,
                                  size);
}

}  // namespace qelmediatypes
