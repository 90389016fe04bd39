#pragma once

#include <cstdint>

namespace MF {

/// The working colour space of rendered frames.
struct WorkingSpace {
    enum Type : int32_t {
        Unknown = 0,
        OR709 = 1,  // Rec. 709
    };
};

}  // namespace MF
