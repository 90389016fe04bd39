#include "qelmediatypes/ColorSpace.h"

#include <map>
#include <mutex>

namespace qelmediatypes::color {

ColorSpace GetDefaultColorSpace() { return ColorSpace{}; }

ColorSpaceID AddColorSpaceToCache(const ColorSpace& space) {
    static std::mutex mutex;
    static std::map<ColorSpace, ColorSpaceID> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(space);
    if (it != cache.end()) return it->second;
    // The id is made from the codes themselves, so it is the same in every run.
    std::array<uint8_t, 16> bytes{0xC0, 0x10, 0x5A, 0xCE};
    const int32_t codes[3] = {space.primaries, space.transfer, space.matrix};
    for (int i = 0; i < 3; ++i)
        for (int b = 0; b < 4; ++b) bytes[4 + 4 * i + b] = uint8_t(uint32_t(codes[i]) >> (8 * b));
    ColorSpaceID id{qelcore::utility::Guid(bytes)};
    cache.emplace(space, id);
    return id;
}

}  // namespace qelmediatypes::color
