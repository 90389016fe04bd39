#pragma once

#include <cstdint>

#include "be/Progress.h"
#include "qelcore/InterfaceRef.h"

namespace tbs {

/// Brackets a phase of work on a progress reference: StartProgress with the caller's two
/// values when the scope begins, EndProgress when it ends. An empty reference makes it do
/// nothing. It holds its own copy of the reference, so the phase ends on the object it began on.
class ScopedProgressPhase {
public:
    ScopedProgressPhase(const qelcore::classref::InterfaceRef<BE::IProgress>& progress, uint64_t span, uint64_t total)
        : progress_(progress) {
        if (!progress_.IsEmpty()) progress_.Get()->StartProgress(span, total);
    }
    ~ScopedProgressPhase() {
        if (!progress_.IsEmpty()) progress_.CheckedGet()->EndProgress();
    }
    ScopedProgressPhase(const ScopedProgressPhase&) = delete;
    ScopedProgressPhase& operator=(const ScopedProgressPhase&) = delete;

private:
    qelcore::classref::InterfaceRef<BE::IProgress> progress_;
};

}  // namespace tbs
