#pragma once

#include <cstdint>

namespace qelmediatypes {

/// How carefully a renderer works: higher is slower and better.
enum RenderQuality : int32_t {
    kRenderQuality_Invalid = 0,
    kRenderQuality_Draft = 1,
    kRenderQuality_Low = 2,
    kRenderQuality_Medium = 3,
    kRenderQuality_High = 4,
    kRenderQuality_Max = 5,
};

}  // namespace qelmediatypes
