#pragma once

#include <cstdint>

namespace qelmediatypes {

/// Field order of interlaced video.
enum FieldType : int32_t {
    kFieldType_Progressive = 0,
    kFieldType_UpperFirst = 1,
    kFieldType_LowerFirst = 2,
    kFieldType_Invalid = -1,
};

}  // namespace qelmediatypes
