#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tbs::testsupport {

/// A PNG file as libpng reads it: 8-bit BGRA rows, tightly packed, straight alpha.
struct PngImage {
    bool ok = false;
    std::string error;
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> bgra;

    const uint8_t* Pixel(uint32_t x, uint32_t y) const { return bgra.data() + (size_t(y) * width + x) * 4; }
};

/// Reads the file with libpng's simplified API (the outside judge of the PNG files we write).
PngImage ReadPngFile(const std::string& path);

}  // namespace tbs::testsupport
