/*
 * Converts between tick times, rational seconds, frame rates and timecode text, and builds the
 * standard channel layouts. A frame rate is stored as the duration of one frame, so
 * FrameRateFromRatio swaps the ratio and passes it on to RatioTimeToTime, whose 128-bit result
 * FromWide narrows or turns into unset.
 */
#include "qelmediatypes/MediaTypes.h"

#include <cstdio>
#include <cmath>

namespace qelmediatypes {
namespace {

TickTime FromWide(__int128 ticks) {
    // The largest int64 is itself the unset marker and so cannot be a result. The lower bound also
    // shuts out the smallest int64, which could not be negated.
    if (ticks >= TickTime::kUnsetTicks || ticks < -static_cast<__int128>(TickTime::kUnsetTicks)) return kTime_Unset;
    return TickTime(static_cast<int64_t>(ticks));
}

}  // namespace

std::pair<int64_t, int64_t> FrameRateToRatio(FrameRate rate) {
    if (rate.IsUnset() || rate.GetTicks() <= 0) return {0, 1};
    // The rational reduces itself: 10160640000 ticks per frame become 25/1.
    const boost::rational<int64_t> fps(TickTime::kTicksPerSecond, rate.GetTicks());
    return {fps.numerator(), fps.denominator()};
}

TickTime FrameRateFromRatio(const boost::rational<int64_t>& framesPerSecond) {
    // Caught before the swap below, where a zero would become the denominator and boost::rational
    // would throw.
    if (framesPerSecond.numerator() == 0) return kTime_Unset;
    return RatioTimeToTime(boost::rational<int64_t>(framesPerSecond.denominator(), framesPerSecond.numerator()));
}

TickTime RatioTimeToTime(const boost::rational<int64_t>& seconds) {
    // Widened before multiplying, since a 64-bit product would overflow beyond about 36 million
    // seconds.
    const __int128 ticks = static_cast<__int128>(seconds.numerator()) * TickTime::kTicksPerSecond / seconds.denominator();
    return FromWide(ticks);
}

boost::rational<int64_t> TimeToRatioTime(TickTime time) {
    return boost::rational<int64_t>(time.GetTicks(), TickTime::kTicksPerSecond);
}

std::string TimeToTimecode(TickTime time, FrameRate rate, TimeDisplay, int) {
    if (rate.IsUnset() || rate.GetTicks() <= 0 || time.IsUnset()) return "00:00:00:00";
    const bool negative = time.GetTicks() < 0;
    // The magnitude is converted and the sign printed separately, because ToFrame64 floors: minus
    // half a frame would otherwise count as frame -1.
    const int64_t frames = (negative ? TickTime(-time.GetTicks()) : time).ToFrame64(rate);
    // At 29.97 fps this gives 30 and no numbers are dropped, so frame 1800 reads 00:01:00:00. The
    // minimum of 1 keeps the divisions below valid for frames longer than two seconds.
    const int64_t fps = std::max<int64_t>(1, std::llround(double(TickTime::kTicksPerSecond) / double(rate.GetTicks())));
    const int64_t ff = frames % fps;
    const int64_t totalSeconds = frames / fps;
    char text[48];
    std::snprintf(text, sizeof text, "%s%02lld:%02lld:%02lld:%02lld", negative ? "-" : "",
                  static_cast<long long>(totalSeconds / 3600), static_cast<long long>(totalSeconds / 60 % 60),
                  static_cast<long long>(totalSeconds % 60), static_cast<long long>(ff));
    return text;
}

AudioChannelLayout CreateMonoChannelLayout() { return {{102}}; }
AudioChannelLayout CreateStereoChannelLayout() { return {{100}, {101}}; }
AudioChannelLayout Create51ChannelLayout() { return {{100}, {101}, {102}, {103}, {104}, {105}}; }
AudioChannelLayout CreateMultichannelChannelLayout(uint32_t count) { return AudioChannelLayout(count); }

}  // namespace qelmediatypes
