/*
 * Maps time-display codes to frame durations and back through one fixed table of timecode rates,
 * whose keys also decide which displays count in hours, minutes, seconds and frames. A
 * mutex-guarded override map is consulted first by GetFrameRateForTimeDisplay alone; the other two
 * lookups see just the fixed table.
 */
#include <map>
#include <mutex>

#include "qelmediatypes/MediaTypes.h"

namespace qelmediatypes {
namespace {

FrameRate Rate(int64_t numerator, int64_t denominator = 1) {
    return FrameRateFromRatio(boost::rational<int64_t>(numerator, denominator));
}

const std::map<int32_t, FrameRate>& TimecodeRates() {
    // Built once on first use, which the language makes thread-safe, and constant afterwards, so
    // it is read without a lock.
    static const std::map<int32_t, FrameRate> rates = {
        {100, Rate(24)}, {101, Rate(25)}, {102, Rate(30000, 1001)}, {103, Rate(30000, 1001)},
        {104, Rate(30)}, {105, Rate(50)}, {106, Rate(60000, 1001)}, {107, Rate(60000, 1001)},
        {108, Rate(60)}, {109, Rate(48)}, {110, Rate(24000, 1001)}, {113, Rate(100)},
    };
    return rates;
}

struct Overrides {
    std::mutex mutex;
    std::map<int32_t, FrameRate> rates;
};

Overrides& GetOverrides() {
    static Overrides overrides;
    return overrides;
}

}  // namespace

FrameRate GetFrameRateForTimeDisplay(TimeDisplay display, FrameRate rate) {
    {
        auto& overrides = GetOverrides();
        std::lock_guard lock(overrides.mutex);
        // An override wins even for a code outside the fixed table, such as 200, which would
        // otherwise give the caller's rate back.
        if (auto found = overrides.rates.find(display.value); found != overrides.rates.end())
            return found->second;
    }
    const auto& rates = TimecodeRates();
    auto found = rates.find(display.value);
    return found != rates.end() ? found->second : rate;
}

bool IsHMSFTimeDisplay(TimeDisplay display, bool) { return TimecodeRates().count(display.value) != 0; }

TimeDisplay GetTimeDisplayForFrameRate(FrameRate rate, bool dropFrame, bool, int32_t defaultType, bool) {
    if (rate.GetTicks() > 0 && rate != kTime_Unset) {
        // Drop-frame and non-drop timecodes share a rate; the table lists the drop-frame one first.
        for (const auto& [type, typeRate] : TimecodeRates()) {
            // Durations must match to the tick; a rate that is one tick off falls through to
            // defaultType.
            if (typeRate != rate) continue;
            const bool pair = type == 102 || type == 106;
            // The search stops at the lower code of a pair, so adding 1 must reach its partner:
            // 30000/1001 stops at 102 and becomes 103 when dropFrame is false. The paired codes
            // therefore have to stay adjacent.
            return TimeDisplay(pair && !dropFrame ? type + 1 : type);
        }
    }
    return TimeDisplay(defaultType);
}

namespace testing {

void SetFrameRateForTimeDisplay(TimeDisplay display, FrameRate rate) {
    auto& overrides = GetOverrides();
    std::lock_guard lock(overrides.mutex);
    overrides.rates[display.value] = rate;
}

void ResetTimeDisplayRates() {
    auto& overrides = GetOverrides();
    std::lock_guard lock(overrides.mutex);
    // The fixed table is untouched, so overridden codes go back to their built-in rates.
    overrides.rates.clear();
}

}  // namespace testing
}  // namespace qelmediatypes
