/*
 * Keeps one process-wide up or down flag; Initialize and Shutdown log the call and set it, and
 * repeated calls are harmless to it.
 */
#include "ml/ImporterHost.h"

#include <atomic>

#include "qelcore/CallLog.h"

namespace ImporterHost {
namespace {
std::atomic<bool>& Up() {
    // Never deleted, so the flag stays usable during static destruction.
    static auto* up = new std::atomic<bool>(false);
    return *up;
}
}  // namespace

bool Initialize() {
    qelcore::testing::LogCall("ImporterHost::Initialize()");
    Up() = true;
    return true;
}

void Shutdown() {
    qelcore::testing::LogCall("ImporterHost::Shutdown()");
    Up() = false;
}

bool IsInitialized() { return Up(); }

}  // namespace ImporterHost
