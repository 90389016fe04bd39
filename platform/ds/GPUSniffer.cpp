#include "ds/GPUSniffer.h"

#include <atomic>

#include "qelcore/CallLog.h"

namespace DS {
namespace {

struct SnifferState {
    std::atomic<bool> disabled{false};
    std::atomic<int> runs{0};
};

SnifferState& TheSniffer() {
    static auto* state = new SnifferState;
    return *state;
}

}  // namespace

void DisableGPUSniffer() {
    TheSniffer().disabled = true;
    qelcore::testing::LogCall("DS::DisableGPUSniffer()");
}

void ExecuteGPUSnifferAsync() {
    // The stand-in has no hardware to probe; the probe completes at once.
    qelcore::testing::LogCall("DS::ExecuteGPUSnifferAsync()");
    TheSniffer().runs.fetch_add(1);
}

bool IsGPUSnifferDisabled() { return TheSniffer().disabled; }

namespace testing {
int GetGPUSnifferRunCount() { return TheSniffer().runs; }
void ResetGPUSniffer() {
    TheSniffer().disabled = false;
    TheSniffer().runs = 0;
}
}  // namespace testing

}  // namespace DS
