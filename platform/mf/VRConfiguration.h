#pragma once

#include <cstdint>

#include "qelcore/StringConversion.h"

namespace MF {

/// Projection of immersive video: layout, capture and view angles, then reserved values.
struct VRConfiguration {
    int32_t projection = 0;
    int32_t horizontalCapture = 0;
    int32_t verticalCapture = 0;
    int32_t horizontalView = 0;
    int32_t verticalView = 0;
    int32_t layout = 0;
    int32_t reserved = 0;
    qelcore::UTF16String text;
    friend bool operator==(const VRConfiguration&, const VRConfiguration&) = default;
};

}  // namespace MF
