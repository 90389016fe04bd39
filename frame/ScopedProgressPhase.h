#pragma once

#include <cstdint>

#include "qelcore/InterfaceRef.h"

namespace BE {
class IProgress;
}

namespace tbs {

/// Brackets a phase of work on a progress reference: StartProgress with the caller's two
/// values when the scope begins, EndProgress when it ends. An empty reference makes it do
/// nothing. It holds its own copy of the reference, so the phase ends on the object it began on.
template <typename Progress>
class BasicScopedProgressPhase {
public:
    BasicScopedProgressPhase(const qelcore::classref::InterfaceRef<Progress>& progress, uint64_t span, uint64_t total)
        : progress_(progress) {
        if (!progress_.IsEmpty()) progress_.Get()->StartProgress(span, total);
    }
    ~BasicScopedProgressPhase() {
        if (!progress_.IsEmpty()) progress_.CheckedGet()->EndProgress();
    }
    BasicScopedProgressPhase(const BasicScopedProgressPhase&) = delete;
    BasicScopedProgressPhase& operator=(const BasicScopedProgressPhase&) = delete;

private:
    qelcore::classref::InterfaceRef<Progress> progress_;
};

/// The phase over the back end's progress interface (include "be/Progress.h" where it is used).
using ScopedProgressPhase = BasicScopedProgressPhase<BE::IProgress>;

}  // namespace tbs
