#pragma once

#include <memory>

#include <tbs/StartupConfig.h>

// What the application's configuration leaves for the configured start-up steps, and each
// step's own state. Touched only by the configuration pass and the steps (one thread).
namespace tbs::startup {

struct BackendStepConfig {
    bool skipReadingPreferences = false;
    TbStrandelSupportCallbacks callbacks;
    bool exporterHost = false;
};

struct MediaLayerStepConfig {
    bool clearPluginCache = false;
    TbStrandelSupportCallbacks callbacks;
    bool exporterHost = false;
    bool transmit = false;
};

/// One configured step: its initialised flag and its record (null until its configuration
/// closure runs; a new record replaces and frees the old one).
template <typename Record>
struct StepState {
    bool initialized = false;
    std::unique_ptr<Record> record;
};

StepState<TbStrandelSupportCallbacks>& FoundationStepState();
StepState<BackendStepConfig>& BackendStepState();
StepState<TbStrandelSupportCallbacks>& DisplaySurfaceStepState();
StepState<MediaLayerStepConfig>& MediaLayerStepState();

/// Passes a component name to the record's progress member, when there is one.
void ReportProgress(const TbStrandelSupportCallbacks& callbacks, const qelcore::UTF16String& componentName);

namespace testing {
/// Clears the four steps' flags and frees their records (the foundation's flag is otherwise
/// never cleared within a process).
void ResetStepStates();
}  // namespace testing

}  // namespace tbs::startup
