#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <boost/rational.hpp>

#include "qelmediatypes/TickTime.h"

namespace qelmediatypes {

/// A frame or sample rate, held as the duration of one frame.
using FrameRate = TickTime;

/// The duration of one frame at `ratio` frames per second: ticks per second divided by the
/// ratio, truncated. A zero ratio or an overflow gives unset.
TickTime FrameRateFromRatio(const boost::rational<int64_t>& framesPerSecond);
/// The frames per second of a frame duration as a reduced ratio (numerator, denominator):
/// 25 fps gives (25, 1), 29.97 fps (30000, 1001). (0, 1) for an unset or non-positive duration.
std::pair<int64_t, int64_t> FrameRateToRatio(FrameRate rate);
/// A time given as a rational number of seconds, in ticks (truncated); overflow gives unset.
TickTime RatioTimeToTime(const boost::rational<int64_t>& seconds);
/// The time as a rational number of seconds, reduced.
boost::rational<int64_t> TimeToRatioTime(TickTime time);

/// How times are shown: the codes of the framework's time-display kinds.
struct TimeDisplay {
    int32_t value = 0;
    constexpr TimeDisplay() = default;
    constexpr explicit TimeDisplay(int32_t v) : value(v) {}
    friend constexpr bool operator==(TimeDisplay, TimeDisplay) = default;
};
inline constexpr TimeDisplay kTimeDisplay_24Timecode{100};
inline constexpr TimeDisplay kTimeDisplay_25Timecode{101};
inline constexpr TimeDisplay kTimeDisplay_2997DropTimecode{102};
inline constexpr TimeDisplay kTimeDisplay_2997NonDropTimecode{103};
inline constexpr TimeDisplay kTimeDisplay_30Timecode{104};
inline std::ostream& operator<<(std::ostream& os, TimeDisplay d) { return os << "TimeDisplay(" << d.value << ")"; }

/// The frame rate a time display counts in: timecodes (100 to 110, 113) their own rate;
/// feet and frames (111, 112), samples (200), frames (201), the invalid display (999) and
/// any other give `rate` back.
FrameRate GetFrameRateForTimeDisplay(TimeDisplay display, FrameRate rate);

/// True for the displays that count hours, minutes, seconds and frames: the timecodes (100 to
/// 110, 113). `flag` is reserved (no display depends on it).
bool IsHMSFTimeDisplay(TimeDisplay display, bool flag);

/// The timecode display that counts in `rate`: of 29.97 and 59.94 frames per second the drop-
/// frame one (102, 106) when `dropFrame` is set, else the non-drop one (103, 107). An unset rate,
/// or one no timecode counts in, gives `defaultType`. `flag1` and `flag2` are reserved.
TimeDisplay GetTimeDisplayForFrameRate(FrameRate rate, bool dropFrame, bool flag1, int32_t defaultType, bool flag2);

namespace testing {
/// Makes `display` count in `rate`, until ResetTimeDisplayRates.
void SetFrameRateForTimeDisplay(TimeDisplay display, FrameRate rate);
void ResetTimeDisplayRates();
}  // namespace testing

/// "HH:MM:SS:FF" of `time` at the frame duration `rate` (frames counted from zero, whole
/// frames per second rounded from the rate); negative times get a leading '-'. An unset or
/// non-positive rate gives "00:00:00:00".
std::string TimeToTimecode(TickTime time, FrameRate rate, TimeDisplay display, int flags);

/// Field order of interlaced video.
enum FieldType : int32_t {
    kFieldType_Progressive = 0,
    kFieldType_UpperFirst = 1,
    kFieldType_LowerFirst = 2,
    kFieldType_Invalid = -1,
};

/// One channel of a layout: its label (100 left, 101 right, 102 centre, … ; 0 unmapped).
struct AudioChannelDescription {
    uint32_t label = 0;
    friend bool operator==(const AudioChannelDescription&, const AudioChannelDescription&) = default;
};
using AudioChannelLayout = std::vector<AudioChannelDescription>;

AudioChannelLayout CreateMonoChannelLayout();
AudioChannelLayout CreateStereoChannelLayout();
AudioChannelLayout Create51ChannelLayout();
/// `count` channels without a speaker mapping.
AudioChannelLayout CreateMultichannelChannelLayout(uint32_t count);
inline AudioChannelLayout CreateMonoLayout() { return CreateMonoChannelLayout(); }
inline AudioChannelLayout CreateStereoLayout() { return CreateStereoChannelLayout(); }
inline AudioChannelLayout Create51Layout() { return Create51ChannelLayout(); }
inline AudioChannelLayout CreateMultichannelLayout(uint32_t count) { return CreateMultichannelChannelLayout(count); }

}  // namespace qelmediatypes
