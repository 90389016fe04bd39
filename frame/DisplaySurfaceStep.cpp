// "TbStrandelSupport::DisplaySurface": the display library, full-screen displays and the
// display-configuration listener. Unlike the other configured steps it starts without a
// record; the record only adds the progress report.
#include <atomic>
#include <memory>

#include <tbs/DisplaySurfaceWrapper.h>

#include "ds/Display.h"
#include "frame/StartupSteps.h"
#include "frame/StepRecords.h"
#include "frame/TraceSite.h"
#include "qelcore/Listener.h"
#include "qelcore/Messaging.h"

namespace tbs {

DisplaySurfaceWrapper::DisplayConfigurationChangedSignal& DisplaySurfaceWrapper::GetDisplayConfigurationChangedSignal() {
    static DisplayConfigurationChangedSignal signal;
    return signal;
}

namespace startup {
namespace {

constexpr const char* kCategory = "DisplaySurfaceInitializer";

class DisplaySurfaceListener : public qelcore::messaging::Listener {
public:
    // Removed from the station here as well as at termination, so a listener that outlives
    // the step (the library unloaded without shut-down) is never delivered to.
    ~DisplaySurfaceListener() override {
        qelcore::messaging::RemoveRawListener(DS::GetDisplayConfigurationChangedStationID(), this);
    }

    void HandleMessage(const qelcore::messaging::Message& message) override {
        static std::atomic<qelcore::messaging::MessageIdentifier> changedID{0};
        if (message.GetMessageID() == qelcore::messaging::MessageID<DS::DisplayConfigurationChanged>(changedID))
            DisplaySurfaceWrapper::GetDisplayConfigurationChangedSignal()();
    }
};

std::unique_ptr<DisplaySurfaceListener>& TheListener() {
    static std::unique_ptr<DisplaySurfaceListener> listener;
    return listener;
}

void CreateDisplayListener() { TheListener() = std::make_unique<DisplaySurfaceListener>(); }

void StartDisplayLibrary() {
    if (DS::Initialize()) DS::EnableFullScreenDisplays();
    // Also when the library did not start: its termination still runs.
    qelcore::messaging::AddRawListener(DS::GetDisplayConfigurationChangedStationID(), TheListener().get());
}

void StopDisplayLibrary() {
    if (TheListener())
        qelcore::messaging::RemoveRawListener(DS::GetDisplayConfigurationChangedStationID(), TheListener().get());
    DS::Terminate();
    TheListener().reset();
}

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

namespace testing {
void ResetDisplaySurfaceStep() { TheListener().reset(); }
}  // namespace testing

}  // namespace startup
}  // namespace tbs
