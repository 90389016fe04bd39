/*
 * Keeps the display library's life cycle as three flags in one process-wide object and logs the
 * start, full-screen and stop calls. Initialize copies a preset result into the initialized flag,
 * and Terminate clears that flag and the full-screen one. The testing functions choose the preset
 * or put all flags back to their defaults.
 */
#include "ds/Display.h"

#include <atomic>

#include "qelcore/CallLog.h"

namespace DS {
namespace {

struct DisplayState {
    std::atomic<bool> initializeResult{true};
    std::atomic<bool> initialized{false};
    std::atomic<bool> fullScreen{false};
};

DisplayState& TheDisplay() {
    // Allocated once and never deleted, so it stays usable while static objects are being
    // destroyed.
    static auto* state = new DisplayState;
    return *state;
}

}  // namespace

bool Initialize() {
    qelcore::testing::LogCall("DS::Initialize()");
    auto& d = TheDisplay();
    d.initialized = d.initializeResult.load();
    return d.initialized;
}

void EnableFullScreenDisplays() {
    qelcore::testing::LogCall("DS::EnableFullScreenDisplays()");
    TheDisplay().fullScreen = true;
}

void Terminate() {
    qelcore::testing::LogCall("DS::Terminate()");
    TheDisplay().initialized = false;
    TheDisplay().fullScreen = false;
}

qelcore::utility::ImmutableString GetDisplayConfigurationChangedStationID() {
    return qelcore::utility::ImmutableString("DS.Station.DisplayConfigurationChanged");
}

bool IsInitialized() { return TheDisplay().initialized; }
bool AreFullScreenDisplaysEnabled() { return TheDisplay().fullScreen; }

namespace testing {
void SetInitializeResult(bool result) { TheDisplay().initializeResult = result; }
void ResetDisplay() {
    auto& d = TheDisplay();
    d.initializeResult = true;
    d.initialized = false;
    d.fullScreen = false;
}
}  // namespace testing

}  // namespace DS
