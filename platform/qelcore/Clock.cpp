/*
 * Answers the time from either the steady clock or a virtual counter, chosen by an atomic flag;
 * the counter is the default. The counter stands still until SetVirtualClockNanos moves it, and
 * time stamps are derived from whichever source is active.
 */
#include "qelcore/Clock.h"

#include <atomic>

namespace qelcore::threads {
namespace {

// The virtual clock starts one second in, so that a stamp of 0 is never a real reading.
constexpr int64_t kVirtualOrigin = 1'000'000'000;

struct ClockState {
    std::atomic<bool> real{false};
    std::atomic<int64_t> virtualNanos{kVirtualOrigin};
};

ClockState& TheClock() {
    static auto* clock = new ClockState;
    return *clock;
}

}  // namespace

int64_t GetClockNanos() {
    auto& clock = TheClock();
    if (clock.real.load())
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    return clock.virtualNanos.load();
}

namespace testing {
void SetRealClock(bool real) { TheClock().real.store(real); }
bool IsClockReal() { return TheClock().real.load(); }
}  // namespace testing

namespace detail {

// Moves the counter forward only: at 5 s, a call with 3 s changes nothing. A failed exchange
// reloads current, so the loop ends once another thread has set an equal or later time.
void SetVirtualClockNanos(int64_t nanos) {
    auto& now = TheClock().virtualNanos;
    int64_t current = now.load();
    while (nanos > current && !now.compare_exchange_weak(current, nanos)) {
    }
}

// Unlike SetVirtualClockNanos, this can move the virtual time backwards.
void ResetClock() {
    TheClock().real.store(false);
    TheClock().virtualNanos.store(kVirtualOrigin);
}

}  // namespace detail
}  // namespace qelcore::threads

namespace qelcore::utility {

HighPrecisionTime::TimeStamp HighPrecisionTime::GetCurrentTimeStamp() {
    return static_cast<TimeStamp>(threads::GetClockNanos()) / kNanosPerTick;
}

}  // namespace qelcore::utility
