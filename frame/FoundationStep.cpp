// "TbStrandelSupport::YRLFoundation": ties the application's activation to the foundation
// library's suspend and resume broadcasts; and the directory registration that runs once
// "YRL::Foundation" has completed.
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"

namespace tbs::startup {
namespace {

constexpr const char* kCategory = "YRLFoundationInitializer";

// The activation bridge: connected to the application's activation signal while the step
// is up.
void StartFoundation() {}
void StopFoundation() {}

}  // namespace

void RegisterDirectories() {}

bool InitializeYRLFoundationStep() {
    auto& state = FoundationStepState();
    if (state.initialized || !state.record) return true;
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing YRLFoundation");
    ReportProgress(*state.record, u"YRLFoundation");
    StartFoundation();
    state.record.reset();
    return true;
}

// The flag is never cleared: the foundation is brought up once per process.
void TerminateYRLFoundationStep() {
    TBS_TRACE(6, kCategory, "Terminating YRLFoundation");
    StopFoundation();
}

}  // namespace tbs::startup
