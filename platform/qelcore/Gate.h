#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace qelcore::threads {

/// A gate that threads wait at until another thread opens it.
class Gate {
public:
    explicit Gate(bool open = false) : open_(open) {}
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    void Open();
    void Close();
    bool IsOpen() const;

    /// Waits until the gate is open (true) or the steady clock reaches `deadline` (false).
    /// A deadline in the past only tests the gate. Deadlines beyond the test cap
    /// (testing::SetGateWaitCap) are cut to it.
    bool PassThroughUntil(std::chrono::steady_clock::time_point deadline);

    /// The same for a thread of outstanding work (an executor task) that waits idle: while it
    /// waits it does not hold back the virtual clock. Open() counts the waiter's work again
    /// before it lets it pass, so no idle moment appears between opening and waking.
    bool PassThroughIdleUntil(std::chrono::steady_clock::time_point deadline);

private:
    static std::chrono::steady_clock::time_point Capped(std::chrono::steady_clock::time_point deadline);

    mutable std::mutex mutex_;
    std::condition_variable opened_;
    bool open_;
    long idleWaiters_ = 0;
};

namespace testing {
/// Cuts every gate wait to at most `cap` from its start (zero: no cap, the default), so that
/// a test can see a one-day wait end.
void SetGateWaitCap(std::chrono::milliseconds cap);
}  // namespace testing

}  // namespace qelcore::threads
