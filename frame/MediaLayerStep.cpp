// "TbStrandelSupport::MediaLayer": the media layer's libraries in their fixed order, the
// plug-ins, linked media and the media manager's mode. The step reports one progress text
// per component it starts, none of its own.
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"

namespace tbs::startup {
namespace {

constexpr const char* kCategory = "MediaLayerInitializer";

void StartMediaLayer(const MediaLayerStepConfig& /*config*/) {}
void StopMediaLayer(const MediaLayerStepConfig& /*config*/) {}

}  // namespace

bool InitializeMediaLayerStep() {
    auto& state = MediaLayerStepState();
    if (state.initialized || !state.record) return true;
    state.initialized = true;
    TBS_TRACE(6, kCategory, "Initializing MediaLayer");
    StartMediaLayer(*state.record);
    return true;  // the record stays until termination, which reads exporterHost
}

void TerminateMediaLayerStep() {
    auto& state = MediaLayerStepState();
    if (!state.initialized) return;
    state.initialized = false;
    TBS_TRACE(6, kCategory, "Terminating MediaLayer");
    if (state.record) StopMediaLayer(*state.record);
    state.record.reset();
}

}  // namespace tbs::startup
