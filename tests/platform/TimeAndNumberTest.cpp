/*
 * Checks the arithmetic of tick times at the edges of the 64-bit range and the parsing of whole
 * numbers. One tick value, the largest int64_t, is reserved to mean "unset", and every operation
 * must pass it on and also answer it when a result does not fit. The tables therefore pair
 * ordinary values with ones next to both limits.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "qelcore/StringTools.h"
#include "qelmediatypes/TickTime.h"

namespace {

using qelmediatypes::TickTime;

TEST(TickTime, AlignToNearestFrame) {
    struct Case {
        int64_t ticks, frame, expected;
    };
    constexpr int64_t kMax = TickTime::kUnsetTicks;
    // Halves go to the later frame: 15 gives 20 but -15 gives -10. A frame length that is zero,
    // negative or unset leaves the time alone. Near the limits the nearest frame may lie out of
    // range: kMax - 1 ends in 6 and would round up past the maximum, so the answer is unset.
    const Case cases[] = {
        {13, 10, 10},        {15, 10, 20},   {-14, 10, -10}, {-15, 10, -10},  {-16, 10, -20},
        {7, 0, 7},           {7, -3, 7},     {7, kMax, 7},   {kMax, 10, kMax}, {kMax - 1, 10, kMax},
        {-kMax, 10, kMax}, {-kMax + 7, 10, -kMax + 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickTime(c.ticks).AlignToNearestFrame(TickTime(c.frame)).GetTicks(), c.expected)
            << c.ticks << " at " << c.frame;
}

// Down to the frame at or before the time: -14 lies between frames -20 and -10, so -20.
TEST(TickTime, AlignToFrame) {
    struct Case {
        int64_t ticks, frame, expected;
    };
    constexpr int64_t kMax = TickTime::kUnsetTicks;
    // Rounding down, kMax - 1 stays in range and gives kMax - 7, the multiple of ten below it. At
    // the other end, -kMax has no frame before it that fits, so it becomes unset.
    const Case cases[] = {
        {13, 10, 10},    {19, 10, 10},        {20, 10, 20},        {-14, 10, -20},  {-10, 10, -10},
        {7, 0, 7},       {7, -3, 7},          {7, kMax, 7},        {kMax, 10, kMax}, {kMax - 1, 10, kMax - 7},
        {-kMax, 10, kMax}, {-kMax + 7, 10, -kMax + 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickTime(c.ticks).AlignToFrame(TickTime(c.frame)).GetTicks(), c.expected)
            << c.ticks << " at " << c.frame;
}

// An unset operand or a result outside -INT64_MAX .. INT64_MAX - 1 gives unset, never a
// wrapped value; every other sum is exact.
TEST(TickTime, SumsAndDifferencesNeverWrap) {
    constexpr int64_t kMax = TickTime::kUnsetTicks;
    struct Case {
        int64_t a, b, sum, difference;
    };
    // Unset operands have to be caught before calculating, since the plain result can look like a
    // valid time: -5 + kMax is kMax - 5, and 0 - kMax is the lowest time.
    const Case cases[] = {
        {5, 3, 8, 2},
        {-5, 3, -2, -8},
        {kMax - 1, 0, kMax - 1, kMax - 1},
        {kMax - 1, 1, kMax, kMax - 2},           // the sum would be the unset value itself
        {kMax - 10, 20, kMax, kMax - 30},        // overflow
        {-kMax + 1, 1, -kMax + 2, -kMax},        // -INT64_MAX is the lowest time
        {-kMax, 1, -kMax + 1, kMax},             // below it: unset
        {-kMax, kMax - 1, -1, kMax},
        {kMax, -5, kMax, kMax},                  // an unset operand
        {-5, kMax, kMax, kMax},
        {0, kMax, kMax, kMax},
    };
    for (const auto& c : cases) {
        const TickTime a(c.a), b(c.b);
        EXPECT_EQ((a + b).GetTicks(), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ((a - b).GetTicks(), c.difference) << c.a << " - " << c.b;
        // The compound operators work on copies, so a still holds the first operand for the next
        // check.
        TickTime x = a;
        EXPECT_EQ((x += b).GetTicks(), c.sum) << c.a << " += " << c.b;
        TickTime y = a;
        y -= b;
        EXPECT_EQ(y.GetTicks(), c.difference) << c.a << " -= " << c.b;
    }
}

TEST(StringTools, StringToNumber) {
    struct Case {
        const char* text;
        bool read;
        int64_t value;
    };
    // Spaces around the number and a sign are accepted, but the whole text must be a number: "12a"
    // fails instead of giving 12. Twenty nines exceed int64_t and fail too, without being clamped.
    const Case cases[] = {
        {" 42 ", true, 42},   {"-3", true, -3}, {"+7", true, 7},     {"4294967295", true, 4294967295LL},
        {"x", false, 99},     {"", false, 99},  {"12a", false, 99},  {"99999999999999999999", false, 99},
        {"+", false, 99},
    };
    for (const auto& c : cases) {
        // Set anew for each case; a failed read must leave the 99 untouched.
        int64_t value = 99;
        EXPECT_EQ(qelcore::string::StringToNumber(c.text, value, 1), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
