#pragma once

#include "qelcore/Message.h"

namespace ML {

/// Sent by a compiler mixer's Start, on the calling thread, while it prepares its sources:
/// how much of the preparation is done, from 0 to 1.
class RenderedAudioSourceProcessingProgress
    : public qelcore::messaging::MessageT<RenderedAudioSourceProcessingProgress> {
public:
    explicit RenderedAudioSourceProcessingProgress(float fraction) : progress_(fraction) {}
    float GetProgress() const { return progress_; }

private:
    float progress_;
};

}  // namespace ML
