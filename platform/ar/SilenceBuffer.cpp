#include "ar/SilenceBuffer.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace AR {
namespace {

struct Silence {
    std::mutex mutex;
    // Every buffer handed out stays alive: a caller may still read an older, shorter one.
    std::vector<std::unique_ptr<float[]>> buffers;
    uint32_t largest = 0;
};

Silence& TheSilence() {
    static Silence* silence = new Silence;
    return *silence;
}

}  // namespace

const float* GetSilenceBufferPtr(uint32_t frames) {
    auto& silence = TheSilence();
    std::lock_guard lock(silence.mutex);
    if (silence.buffers.empty() || frames > silence.largest) {
        const uint32_t size = std::max<uint32_t>({frames, 4096u, silence.largest});
        silence.buffers.push_back(std::make_unique<float[]>(size));  // value-initialised: zeros
        silence.largest = size;
    }
    return silence.buffers.back().get();
}

}  // namespace AR
