#pragma once

#include <cstdint>

#include "qelcore/Guid.h"

namespace qelmediatypes::color {

/// A colour space by its primaries, transfer function and matrix codes (the video codes:
/// 1 is Rec. 709 for each).
struct ColorSpace {
    int32_t primaries = 1;
    int32_t transfer = 1;
    int32_t matrix = 1;
    friend bool operator==(const ColorSpace&, const ColorSpace&) = default;
    friend auto operator<=>(const ColorSpace&, const ColorSpace&) = default;
};

/// The id under which the colour-space cache keeps a colour space.
class ColorSpaceID {
public:
    ColorSpaceID() = default;
    explicit ColorSpaceID(const qelcore::utility::Guid& guid) : guid_(guid) {}
    /// The id as the platform's GUID (what frame headers carry).
    const qelcore::utility::Guid& GetPlatformGUID() const { return guid_; }
    friend bool operator==(const ColorSpaceID&, const ColorSpaceID&) = default;

private:
    qelcore::utility::Guid guid_;
};

/// Rec. 709.
ColorSpace GetDefaultColorSpace();
/// Enters the colour space into the process's cache and answers its id: equal colour spaces
/// always get the same id.
ColorSpaceID AddColorSpaceToCache(const ColorSpace& space);

}  // namespace qelmediatypes::color
