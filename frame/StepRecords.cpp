/*
 * Keeps one state per configured start-up step in a function-local static, built on the first call
 * and handed by reference to every caller.
 */
#include "frame/StepRecords.h"

#include "frame/StartupSteps.h"

namespace tbs::startup {

// Destroyed when the library unloads, freeing a record that is still stored.
StepState<TbStrandelSupportCallbacks>& FoundationStepState() {
    static StepState<TbStrandelSupportCallbacks> state;
    return state;
}

StepState<BackendStepConfig>& BackendStepState() {
    static StepState<BackendStepConfig> state;
    return state;
}

StepState<TbStrandelSupportCallbacks>& DisplaySurfaceStepState() {
    // Same record type as the foundation's state but a separate object, so its flag and record
    // change independently.
    static StepState<TbStrandelSupportCallbacks> state;
    return state;
}

StepState<MediaLayerStepConfig>& MediaLayerStepState() {
    static StepState<MediaLayerStepConfig> state;
    return state;
}

void ReportProgress(const TbStrandelSupportCallbacks& callbacks, const qelcore::UTF16String& componentName) {
    if (!callbacks.progress.empty()) callbacks.progress(componentName);
}

namespace testing {

void ResetStepStates() {
    // The steps' own resets run before the states are replaced; assigning an empty state then
    // destroys any record through its unique_ptr.
    ResetMediaLayerStep();
    ResetDisplaySurfaceStep();
    ResetBackendStep();
    ResetFoundationStep();
    FoundationStepState() = {};
    BackendStepState() = {};
    DisplaySurfaceStepState() = {};
    MediaLayerStepState() = {};
}

}  // namespace testing

}  // namespace tbs::startup
