#include "qelcore/Gate.h"

#include <algorithm>
#include <atomic>

#include "qelcore/Executor.h"

namespace qelcore::threads {
namespace {

std::atomic<int64_t>& WaitCapMillis() {
    static auto* cap = new std::atomic<int64_t>(0);
    return *cap;
}

}  // namespace

void Gate::Open() {
    // Notified under the lock: a waiter that passes may destroy the gate at once.
    std::lock_guard lock(mutex_);
    if (!open_ && idleWaiters_ > 0) {
        detail::AddOutstandingWork(idleWaiters_);
        idleWaiters_ = 0;
    }
    open_ = true;
    opened_.notify_all();
}

void Gate::Close() {
    std::lock_guard lock(mutex_);
    open_ = false;
}

bool Gate::IsOpen() const {
    std::lock_guard lock(mutex_);
    return open_;
}

std::chrono::steady_clock::time_point Gate::Capped(std::chrono::steady_clock::time_point deadline) {
    if (int64_t cap = WaitCapMillis().load(); cap > 0)
        deadline = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(cap));
    return deadline;
}

bool Gate::PassThroughUntil(std::chrono::steady_clock::time_point deadline) {
    deadline = Capped(deadline);
    std::unique_lock lock(mutex_);
    return opened_.wait_until(lock, deadline, [this] { return open_; });
}

bool Gate::PassThroughIdleUntil(std::chrono::steady_clock::time_point deadline) {
    deadline = Capped(deadline);
    std::unique_lock lock(mutex_);
    if (open_) return true;
    ++idleWaiters_;
    detail::AddOutstandingWork(-1);
    const bool passed = opened_.wait_until(lock, deadline, [this] { return open_; });
    if (!passed) {
        // Not re-counted by an opener: count ourselves again.
        --idleWaiters_;
        detail::AddOutstandingWork(1);
    }
    return passed;
}

namespace testing {
void SetGateWaitCap(std::chrono::milliseconds cap) { WaitCapMillis().store(cap.count()); }
}  // namespace testing

}  // namespace qelcore::threads
