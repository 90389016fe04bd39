#pragma once

#include <chrono>
#include <cstdint>

namespace qelcore::utility {

/// Time stamps of the framework's one clock, for measuring intervals.
class HighPrecisionTime {
public:
    using TimeStamp = uint64_t;
    /// Stamps count 100 ns units.
    static constexpr uint64_t kNanosPerTick = 100;

    static TimeStamp GetCurrentTimeStamp();
    /// A stamp or a difference of stamps in nanoseconds.
    static uint64_t ConvertToNanos(TimeStamp ticks) { return ticks * kNanosPerTick; }
};

}  // namespace qelcore::utility

namespace qelcore::threads {

/// The framework's clock in nanoseconds. Virtual by default: it stands still until a test
/// advances it (testing::AdvanceClock) or an idle modal run jumps to its next timer. With
/// the real clock it follows the steady clock.
int64_t GetClockNanos();

namespace testing {
/// Switches between the virtual clock (default) and the steady clock.
void SetRealClock(bool real);
bool IsClockReal();
}  // namespace testing

namespace detail {
/// Moves the virtual clock to `nanos` (never backwards).
void SetVirtualClockNanos(int64_t nanos);
void ResetClock();
}  // namespace detail

}  // namespace qelcore::threads
