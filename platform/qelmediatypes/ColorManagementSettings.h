#pragma once

#include <cstdint>

namespace qelmediatypes::color {

/// How a sequence manages colour; the stand-in only keeps what it is given.
struct ColorManagementSettings {
    int32_t mode = 0;
    bool linearBlending = false;
    friend bool operator==(const ColorManagementSettings&, const ColorManagementSettings&) = default;
};

}  // namespace qelmediatypes::color
