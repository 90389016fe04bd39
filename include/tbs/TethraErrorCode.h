#pragma once

#include <cstdint>

namespace tbs {

/// The answer of the application's linked-media source selector.
enum TethraErrorCode : int32_t {
    kTethraError_Success = 0,
    kTethraError_UserCancelled = 1,
    kTethraError_LinkedMedia = 2,  // any other value counts as not done
};

}  // namespace tbs
