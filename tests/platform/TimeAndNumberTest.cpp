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
    const Case cases[] = {
        {13, 10, 10},        {15, 10, 20},   {-14, 10, -10}, {-15, 10, -10},  {-16, 10, -20},
        {7, 0, 7},           {7, -3, 7},     {7, kMax, 7},   {kMax, 10, kMax}, {kMax - 1, 10, kMax},
        {-kMax, 10, kMax}, {-kMax + 7, 10, -kMax + 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TickTime(c.ticks).AlignToNearestFrame(TickTime(c.frame)).GetTicks(), c.expected)
            << c.ticks << " at " << c.frame;
}

TEST(StringTools, StringToNumber) {
    struct Case {
        const char* text;
        bool read;
        int64_t value;
    };
    const Case cases[] = {
        {" 42 ", true, 42},   {"-3", true, -3}, {"+7", true, 7},     {"4294967295", true, 4294967295LL},
        {"x", false, 99},     {"", false, 99},  {"12a", false, 99},  {"99999999999999999999", false, 99},
        {"+", false, 99},
    };
    for (const auto& c : cases) {
        int64_t value = 99;
        EXPECT_EQ(qelcore::string::StringToNumber(c.text, value, 1), c.read) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
}

}  // namespace
