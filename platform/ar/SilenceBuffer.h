#pragma once

#include <cstdint>

namespace AR {

/// At least `frames` zero floats, shared by the whole process and never written to. The
/// memory stays valid until the process ends, also after a later call asked for more.
const float* GetSilenceBufferPtr(uint32_t frames);

}  // namespace AR
