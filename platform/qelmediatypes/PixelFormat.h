#pragma once

#include <compare>
#include <cstdint>

namespace qelmediatypes {

/// The framework's pixel format: an 8-byte code whose first byte names its family. Codes whose
/// first byte is '@' (0x40) are planar and '_' (0x5F) are opaque single-plane formats: for
/// both only the frame's plain memory access knows the row bytes.
struct PixelFormat {
    uint64_t code = 0;

    constexpr PixelFormat() = default;
    constexpr explicit PixelFormat(uint64_t c) : code(c) {}
    /// The code from up to eight characters, the first character in the first byte.
    template <size_t N>
    static constexpr PixelFormat FromText(const char (&text)[N]) {
        static_assert(N <= 9, "a pixel format code holds eight characters");
        uint64_t c = 0;
        for (size_t i = 0; i + 1 < N; ++i) c |= uint64_t(uint8_t(text[i])) << (8 * i);
        return PixelFormat(c);
    }

    constexpr uint8_t GetFirstByte() const { return uint8_t(code & 0xFF); }
    friend constexpr bool operator==(PixelFormat, PixelFormat) = default;
    friend constexpr auto operator<=>(PixelFormat, PixelFormat) = default;
};

inline constexpr PixelFormat kPixelFormat_Any{};
/// 8 bits per channel, blue, green, red, alpha in memory order, alpha not premultiplied.
inline constexpr PixelFormat kPixelFormat_BGRA_4444_8u = PixelFormat::FromText("BGRA8u");
/// As BGRA, the fourth byte unused (opaque).
inline constexpr PixelFormat kPixelFormat_BGRX_4444_8u = PixelFormat::FromText("BGRX8u");
/// Planar Y, then U and V at half width and half height, 8 bits each.
inline constexpr PixelFormat kPixelFormat_YUV_420_Planar_8u = PixelFormat::FromText("@YUV420");
/// One opaque 8-bit sample per pixel (a sensor's raw plane).
inline constexpr PixelFormat kPixelFormat_Raw_8u = PixelFormat::FromText("_RAW8");

/// Bytes of one pixel in a format's first plane; 0 for a format the framework cannot lay out.
uint32_t GetPixelFormatBytesPerPixel(PixelFormat format);

/// The bytes of pixel memory that a `width` × `height` frame of `format` with `rowBytes` per
/// row of its first plane occupies. False when the format is unknown, a side is 0, the rows
/// are too short for the width or the size does not fit 32 bits.
bool ComputePixelMemorySize(PixelFormat format, uint32_t width, uint32_t height, uint64_t rowBytes, uint64_t& size);

}  // namespace qelmediatypes
