/*
 * Locks a recursive mutex with a time limit, so that a wait that lasts too long ends in a logged
 * failure. Two process-wide atomics serve the tests: Lock reads the cap from one and counts its
 * timeouts in the other. Each successful Lock or TryLock needs its own Unlock on the same thread.
 */
#include "qelcore/RecursiveMutex.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "qelcore/Logging.h"
#include "qelcore/Trace.h"

namespace qelcore::threads {
namespace {

constexpr const char* kTraceCategory = "qelcore.threads.RecursiveMutex";

struct LockControls {
    std::atomic<int64_t> capMillis{0};
    std::atomic<size_t> timeouts{0};
};

LockControls& Controls() {
    // Never deleted, so locks taken while static objects are destroyed still find it.
    static auto* controls = new LockControls;
    return *controls;
}

}  // namespace

bool RecursiveMutex::Lock(const char* place, std::chrono::milliseconds timeout) {
    // With a cap of 50 ms the default 60000 becomes 50, while a timeout of 10 stays 10.
    if (int64_t cap = Controls().capMillis.load(); cap > 0)
        timeout = std::min(timeout, std::chrono::milliseconds(cap));
    // Timed against the system clock: the steady-clock wait of the standard library uses a
    // call that ThreadSanitizer does not see, which would hide the lock from it.
    if (mutex_.try_lock() || mutex_.try_lock_until(std::chrono::system_clock::now() + timeout)) return true;
    Controls().timeouts.fetch_add(1);
    std::string where = place ? place : "qelcore::threads::RecursiveMutex::Lock";
    // The time reported is the one after the cap.
    std::string text = "lock of " + std::string(name_ ? name_ : "unnamed mutex") + " timed out after " +
                       std::to_string(timeout.count()) + " ms";
    debug::Trace(1, kTraceCategory, where + ": " + text);
    logging::LogError(where, text);
    return false;
}

bool RecursiveMutex::TryLock() { return mutex_.try_lock(); }

void RecursiveMutex::Unlock() { mutex_.unlock(); }

namespace testing {
void SetLockTimeoutCap(std::chrono::milliseconds cap) { Controls().capMillis.store(cap.count()); }
size_t GetLockTimeoutCount() { return Controls().timeouts.load(); }
void ResetLocks() {
    Controls().capMillis.store(0);
    Controls().timeouts.store(0);
}
}  // namespace testing

}  // namespace qelcore::threads
