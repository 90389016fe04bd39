// "TbStrandelSupport::Backend": the preferences file, the library's preference overrides and
// the file cache's suspend and resume handling.
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"

namespace tbs::startup {
namespace {

constexpr const char* kCategory = "BackendInitializer";

void StartBackend(const BackendStepConfig& /*config*/) {}
void StopBackend() {}

}  // namespace

bool InitializeBackendStep() {
    auto& state = BackendStepState();
    if (state.initialized || !state.record) return true;
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing Backend");
    ReportProgress(state.record->callbacks, u"Backend");
    StartBackend(*state.record);
    return true;  // the record stays until termination
}

void TerminateBackendStep() {
    auto& state = BackendStepState();
    if (!state.initialized) return;
    state.initialized = false;
    TBS_TRACE(6, kCategory, "Terminating Backend");
    StopBackend();
    state.record.reset();
}

}  // namespace tbs::startup
