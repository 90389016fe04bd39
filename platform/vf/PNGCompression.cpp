/*
 * Turns a BGRA or BGRX frame into a PNG file with libpng's simplified API. The pixels are copied
 * into a packed buffer, encoded in memory and only then written, so an encoder failure leaves the
 * target file untouched. A process-wide control block counts the calls and lets tests force a
 * failure before or in the middle of the write.
 */
#include "vf/PNGCompression.h"

#include <png.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <vector>

#include "vf/VideoFrameAccess.h"

namespace VF {
namespace {

constexpr int32_t kPNGFailed = static_cast<int32_t>(0xA00F0001u);

struct Controls {
    std::atomic<testing::PNGFailure> failure{testing::PNGFailure::None};
    std::atomic<int> calls{0};
};

Controls& GetControls() {
    static Controls controls;
    return controls;
}

/// The frame's pixels as tightly packed BGRA rows (BGRX made opaque); false when the frame
/// cannot be read as such.
bool ReadBGRA(const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame, png_image& image,
              std::vector<uint8_t>& pixels) {
    const auto format = frame->GetPixelFormat();
    const bool opaque = format == qelmediatypes::kPixelFormat_BGRX_4444_8u;
    if (format != qelmediatypes::kPixelFormat_BGRA_4444_8u && !opaque) return false;
    auto access = qelcore::classref::Query<IVideoFrameMemoryAccess>(frame);
    if (!access) return false;
    const auto bounds = frame->GetBounds();
    const int64_t width = int64_t(bounds.right) - bounds.left;
    const int64_t height = int64_t(bounds.bottom) - bounds.top;
    const int64_t rowBytes = access->GetRowBytes();
    // With both sides capped, width * 4 * height stays below 2^62 and fits the types used from
    // here on.
    if (width <= 0 || height <= 0 || width > 0x7FFF'FFFF / 4 || height > 0x7FFF'FFFF) return false;
    // The last row needs only its pixels, not its padding: 10 x 3 pixels with 64-byte rows need 64
    // * 2 + 40 = 168 bytes.
    if (rowBytes < width * 4 || uint64_t(rowBytes) * uint64_t(height - 1) + uint64_t(width) * 4 > access->GetSizeInBytes())
        return false;
    pixels.resize(size_t(width) * 4 * size_t(height));
    const uint8_t* source = access->GetPixels();
    for (int64_t y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + size_t(y) * size_t(width) * 4;
        std::memcpy(row, source + y * rowBytes, size_t(width) * 4);
        if (opaque)
            for (int64_t x = 0; x < width; ++x) row[x * 4 + 3] = 0xFF;
    }
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_BGRA;
    return true;
}

bool WriteFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    // fclose writes out what is still buffered, so a full disk may show only here. It also runs
    // after a short write, so the handle is closed either way.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

}  // namespace

int32_t CompressPNG(const qelcore::UTF16String& path, const qelcore::classref::InterfaceRef<MF::IVideoFrame>& frame) {
    // Counted before the checks, so refused calls are included.
    ++GetControls().calls;
    if (frame.IsEmpty() || path.empty()) return kPNGFailed;
    const auto failure = GetControls().failure.load();
    if (failure == testing::PNGFailure::BeforeWriting) return kPNGFailed;

    png_image image;
    std::vector<uint8_t> pixels;
    if (!ReadBGRA(frame, image, pixels)) return kPNGFailed;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the encoded size; the second call fills a buffer of
    // that size. A row stride of 0 means packed rows, which is how ReadBGRA lays them out.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr) || size == 0) {
        png_image_free(&image);
        return kPNGFailed;
    }
    std::vector<uint8_t> encoded(size);
    const bool encodedOk = png_image_write_to_memory(&image, encoded.data(), &size, 0, pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    if (!encodedOk) return kPNGFailed;

    const std::string target = qelcore::string::UTF16to8(path);
    if (failure == testing::PNGFailure::PartialWrite) {
        WriteFile(target, encoded.data(), size / 2);
        return kPNGFailed;
    }
    return WriteFile(target, encoded.data(), size) ? 0 : kPNGFailed;
}

namespace testing {
void SetPNGFailure(PNGFailure failure) { GetControls().failure = failure; }
int CompressPNGCallCount() { return GetControls().calls; }
void ResetPNGCompression() {
    GetControls().failure = PNGFailure::None;
    GetControls().calls = 0;
}
}  // namespace testing

}  // namespace VF
