// "TbStrandelSupport::DisplaySurface": the display library, full-screen displays and the
// display-configuration listener. Unlike the other configured steps it starts without a
// record; the record only adds the progress report.
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"

namespace tbs::startup {
namespace {

constexpr const char* kCategory = "DisplaySurfaceInitializer";

void CreateDisplayListener() {}
void StartDisplayLibrary() {}
void StopDisplayLibrary() {}

}  // namespace

bool InitializeDisplaySurfaceStep() {
    auto& state = DisplaySurfaceStepState();
    if (state.initialized) return true;
    state.initialized = true;
    CreateDisplayListener();
    TBS_TRACE(6, kCategory, "Initializing DisplaySurface");
    if (state.record && !state.record->progress.empty()) ReportProgress(*state.record, u"DisplaySurface");
    StartDisplayLibrary();
    state.record.reset();
    return true;
}

void TerminateDisplaySurfaceStep() {
    auto& state = DisplaySurfaceStepState();
    if (!state.initialized) return;
    state.initialized = false;
    TBS_TRACE(6, kCategory, "Terminating DisplaySurface");
    StopDisplayLibrary();
}

}  // namespace tbs::startup
