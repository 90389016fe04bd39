#include "support/PngReader.h"

#include <png.h>

#include <cstring>

namespace tbs::testsupport {

PngImage ReadPngFile(const std::string& path) {
    PngImage result;
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        result.error = image.message;
        return result;
    }
    image.format = PNG_FORMAT_BGRA;
    result.width = image.width;
    result.height = image.height;
    result.bgra.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, result.bgra.data(), 0, nullptr)) {
        result.error = image.message;
        png_image_free(&image);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace tbs::testsupport
