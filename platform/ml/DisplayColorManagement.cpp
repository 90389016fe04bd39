/*
 * Keeps one process-wide switch, off at first, in an atomic so that readers and setters may run on
 * different threads.
 */
#include "ml/DisplayColorManagement.h"

#include <atomic>

namespace ML {
namespace {
std::atomic<bool>& Enabled() {
    static std::atomic<bool> enabled{false};
    return enabled;
}
}  // namespace

bool IsEnabledDisplayColorManagement() { return Enabled().load(); }

namespace testing {
void SetDisplayColorManagementEnabled(bool enabled) { Enabled() = enabled; }
void ResetDisplayColorManagement() { Enabled() = false; }
}  // namespace testing

}  // namespace ML
