#pragma once

#include <chrono>
#include <mutex>

namespace qelcore::threads {

/// The framework's recursive mutex. Locks wait at most a timeout; a lock that times out is
/// logged with its place and answers false, and the caller must fail rather than go on.
class RecursiveMutex {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{60000};

    /// `name` names the mutex in the log; may be null.
    explicit RecursiveMutex(const char* name = nullptr) : name_(name) {}
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    /// Locks, waiting at most `timeout` (shortened by testing::SetLockTimeoutCap).
    /// `place` names the caller in the log on a timeout; may be null.
    bool Lock(const char* place = nullptr, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool TryLock();
    void Unlock();

private:
    std::recursive_timed_mutex mutex_;
    const char* name_;
};

/// Holds a RecursiveMutex for a scope when the lock succeeded; test IsLocked() before
/// touching what it guards.
class RecursiveMutexGuard {
public:
    explicit RecursiveMutexGuard(RecursiveMutex& mutex, const char* place = nullptr,
                                 std::chrono::milliseconds timeout = RecursiveMutex::kDefaultTimeout)
        : mutex_(mutex), locked_(mutex.Lock(place, timeout)) {}
    /// Only tries the lock: holds it when it was free (or already this thread's).
    RecursiveMutexGuard(RecursiveMutex& mutex, std::try_to_lock_t)
        : mutex_(mutex), locked_(mutex.TryLock()) {}
    ~RecursiveMutexGuard() {
        if (locked_) mutex_.Unlock();
    }
    RecursiveMutexGuard(const RecursiveMutexGuard&) = delete;
    RecursiveMutexGuard& operator=(const RecursiveMutexGuard&) = delete;

    bool IsLocked() const { return locked_; }
    explicit operator bool() const { return locked_; }

private:
    RecursiveMutex& mutex_;
    bool locked_;
};

namespace testing {
/// Shortens every lock timeout to at most `cap` (zero: no cap, the default).
void SetLockTimeoutCap(std::chrono::milliseconds cap);
/// How many locks have timed out since the last reset.
size_t GetLockTimeoutCount();
void ResetLocks();
}  // namespace testing

}  // namespace qelcore::threads
