#pragma once

#include "be/Progress.h"
#include "qelcore/InterfaceRef.h"
#include "qelcore/Listener.h"

namespace tbs::project {

/// Listens while a compiler mixer prepares its sources: turns its processing-progress
/// messages into progress steps of one phase (percent, reported only when they grew by more
/// than one point) and lets the main window handle its pending messages after each, so the
/// application stays responsive on the thread that renders. Ends the phase when destroyed.
class CompilerMixerScopedProgress : public qelcore::messaging::Listener {
public:
    explicit CompilerMixerScopedProgress(qelcore::classref::InterfaceRef<BE::IProgress> progress);
    ~CompilerMixerScopedProgress() override;

    void HandleMessage(const qelcore::messaging::Message& message) override;

private:
    qelcore::classref::InterfaceRef<BE::IProgress> progress_;
    float lastPercentage_ = 0.0f;
};

}  // namespace tbs::project
