/*
 * Provides a device settings pane that shows no controls of its own and only records what happens
 * to it. The constructor and destructor keep a count of living panes, and Commit counts its calls
 * and answers with a result chosen through the testing functions. The counters are atomics shared
 * by all panes, so no lock is needed.
 */
#include "ml/TransmitDevicePane.h"

#include <atomic>
#include <string>

#include "qelcore/CallLog.h"

namespace ML {
namespace {
struct PaneState {
    std::atomic<bool> commitResult{true};
    std::atomic<int> live{0};
    std::atomic<int> commits{0};
};
PaneState& ThePanes() {
    static auto* state = new PaneState;
    return *state;
}
}  // namespace

TransmitDevicePane::TransmitDevicePane(qelui::ui::UI_Dialog* dialog, HWND window,
                                       const std::vector<qelcore::classref::InterfaceRef<ITransmitPlugin>>& plugins,
                                       bool first, bool second)
    : dialog_(dialog), window_(window) {
    qelcore::testing::LogCall("ML::TransmitDevicePane::TransmitDevicePane(" + std::to_string(plugins.size()) + ", " +
                              (first ? "true" : "false") + ", " + (second ? "true" : "false") + ")");
    ++ThePanes().live;
}

TransmitDevicePane::~TransmitDevicePane() { --ThePanes().live; }

bool TransmitDevicePane::Commit() {
    qelcore::testing::LogCall("ML::TransmitDevicePane::Commit()");
    ++ThePanes().commits;
    return ThePanes().commitResult.load();
}

namespace testing {
void SetPaneCommitResult(bool result) { ThePanes().commitResult = result; }
int LivePaneCount() { return ThePanes().live.load(); }
int GetPaneCommitCount() { return ThePanes().commits.load(); }
// The live count is left alone, because it mirrors panes that still exist; zeroing it would make
// their destructors drive it negative.
void ResetTransmitDevicePanes() {
    ThePanes().commitResult = true;
    ThePanes().commits = 0;
}
}  // namespace testing

}  // namespace ML
