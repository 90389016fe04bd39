#pragma once

#include <compare>
#include <cstdint>
#include <limits>

namespace qelmediatypes {

/// A point or span of time in ticks (254016000000 per second, divisible by every common
/// frame and sample rate). The largest int64 means unset.
class TickTime {
public:
    static constexpr int64_t kTicksPerSecond = 254016000000LL;
    static constexpr int64_t kUnsetTicks = std::numeric_limits<int64_t>::max();
    /// Marks a time that was never read (minus 400000 seconds).
    static constexpr int64_t kNotReadTicks = -101606400000000000LL;

    constexpr TickTime() = default;
    constexpr explicit TickTime(int64_t ticks) : ticks_(ticks) {}

    static constexpr TickTime FromSeconds(int64_t seconds) { return TickTime(seconds * kTicksPerSecond); }
    /// Whole seconds of a fractional count, exact for milliseconds.
    static constexpr TickTime FromMilliseconds(int64_t ms) { return TickTime(ms * (kTicksPerSecond / 1000)); }
    static constexpr TickTime Unset() { return TickTime(kUnsetTicks); }

    constexpr int64_t GetTicks() const { return ticks_; }
    constexpr bool IsUnset() const { return ticks_ == kUnsetTicks; }
    constexpr double ToSeconds() const { return double(ticks_) / double(kTicksPerSecond); }

    /// The number of whole frames of `frameDuration` in this time (floor); 0 for an unset or
    /// non-positive duration.
    constexpr int64_t ToFrame64(TickTime frameDuration) const {
        const int64_t d = frameDuration.ticks_;
        if (d <= 0 || frameDuration.IsUnset()) return 0;
        int64_t q = ticks_ / d;
        if ((ticks_ % d) != 0 && ticks_ < 0) --q;
        return q;
    }
    /// This time moved down to the whole frame of `frameDuration` at or before it; unchanged for
    /// an unset time or an unset or non-positive duration, unset when the frame lies beyond the
    /// range.
    constexpr TickTime AlignToFrame(TickTime frameDuration) const {
        const int64_t d = frameDuration.ticks_;
        if (d <= 0 || frameDuration.IsUnset() || IsUnset()) return *this;
        return FromWide(static_cast<__int128>(ToFrame64(frameDuration)) * d);
    }
    /// This time moved to the nearest whole frame of `frameDuration` (a time halfway between
    /// two frames goes to the later one); unchanged for an unset time or an unset or
    /// non-positive duration, unset when the frame lies beyond the range.
    constexpr TickTime AlignToNearestFrame(TickTime frameDuration) const {
        const int64_t d = frameDuration.ticks_;
        if (d <= 0 || frameDuration.IsUnset() || IsUnset()) return *this;
        const __int128 shifted = static_cast<__int128>(ticks_) + d / 2;
        __int128 q = shifted / d;
        if (shifted % d != 0 && shifted < 0) --q;
        return FromWide(q * d);
    }
    /// frames × frameDuration with a 128-bit product; overflow gives unset.
    static constexpr TickTime FromFrames(int64_t frames, TickTime frameDuration) {
        return FromWide(static_cast<__int128>(frames) * frameDuration.ticks_);
    }

    /// Sums and differences are unset when an operand is unset or the result leaves the range
    /// (an unset time never turns into a real one, and nothing wraps).
    friend constexpr TickTime operator+(TickTime a, TickTime b) {
        if (a.IsUnset() || b.IsUnset()) return Unset();
        return FromWide(static_cast<__int128>(a.ticks_) + b.ticks_);
    }
    friend constexpr TickTime operator-(TickTime a, TickTime b) {
        if (a.IsUnset() || b.IsUnset()) return Unset();
        return FromWide(static_cast<__int128>(a.ticks_) - b.ticks_);
    }
    constexpr TickTime& operator+=(TickTime o) { return *this = *this + o; }
    constexpr TickTime& operator-=(TickTime o) { return *this = *this - o; }
    friend constexpr bool operator==(TickTime, TickTime) = default;
    friend constexpr auto operator<=>(TickTime, TickTime) = default;

private:
    /// A wide result as a time: unset outside -INT64_MAX .. INT64_MAX - 1.
    static constexpr TickTime FromWide(__int128 ticks) {
        if (ticks >= kUnsetTicks || ticks < -static_cast<__int128>(kUnsetTicks)) return Unset();
        return TickTime(static_cast<int64_t>(ticks));
    }

    int64_t ticks_ = 0;
};

inline constexpr TickTime kTime_Zero{0};
inline constexpr TickTime kTime_Unset{TickTime::kUnsetTicks};
inline constexpr TickTime kTime_OneSecond{TickTime::kTicksPerSecond};

}  // namespace qelmediatypes
